"""The emulator from Python: the header's settings and pictures, and emulated panels of
their own, several at once."""
import copy
import gc
import pickle
import weakref

import pytest

import epd2in13
from epd2in13 import emulator
from conftest import CODES, png_colours

BLACK, RED = (0, 0, 0), (200, 0, 0)


def mark(canvas, x, colour="black"):
    canvas.rectangle(x, 10, x + 9, 19, colour, "solid")
    return canvas


def test_emulated_panels_show_apart_from_each_other_and_from_the_header(header):
    emulated = [emulator.EmulatedPanel() for _ in range(3)]
    panels = [e.panel() for e in emulated]
    for n, panel in enumerate(panels):
        panel.show(mark(epd2in13.Canvas(), 50 * n))
    for n, e in enumerate(emulated):
        glass = e.last_frame()
        assert [glass.getpixel((50 * k + 5, 15)) == BLACK for k in range(3)] == \
            [k == n for k in range(3)]
        assert e.redraws() == 1 and e.findings() == [] and e.clock_ms() > 0
    assert emulator.redraws() == 0
    for panel in panels:
        panel.close()
    assert all(e.asleep() for e in emulated)


def test_an_emulated_panel_writes_its_own_pictures(tmp_path):
    with emulator.EmulatedPanel(frames=str(tmp_path), scale=1) as emulated:
        with emulated.panel() as panel:
            panel.show(mark(epd2in13.Canvas(), 0, "red"))
            panel.show(mark(epd2in13.Canvas(), 100), mode="fast")
        assert emulated.frame_count() == 2
        assert emulated.last_frame_path() == str(tmp_path / "frame-0002.png")
        assert png_colours(emulated.last_frame_path())[0] == emulated.last_frame().tobytes()


def test_closing_an_emulated_panel_closes_the_panels_over_it():
    emulated = emulator.EmulatedPanel()
    panel = emulated.panel()
    panel.show(epd2in13.Canvas())
    emulated.close()
    emulated.close()
    for call in (lambda: panel.show(epd2in13.Canvas()), panel.clear, emulated.redraws,
                 emulated.panel, emulated.last_frame):
        with pytest.raises(epd2in13.Error) as closed:
            call()
        assert closed.value.code == CODES["CLOSED"]
    panel.close()  # nothing left to close, nothing raised


def test_panel_and_emulator_collected_together_in_any_order():
    emulated = emulator.EmulatedPanel()
    panel = emulated.panel()
    panel.show(epd2in13.Canvas())
    panel.cycle, emulated.cycle = emulated, panel  # only the collector can end them
    gone = [weakref.ref(panel), weakref.ref(emulated)]
    del panel, emulated
    gc.collect()
    assert [ref() for ref in gone] == [None, None]


def test_the_red_over_black_variant_shows_black_where_both_are_set():
    both = (bytes(4000), bytes(4000))  # every pixel black and red
    shown = []
    for variants in ([], ["red-over-black"]):
        with emulator.EmulatedPanel(variants=variants) as emulated, emulated.panel() as panel:
            panel.show(both)
            shown.append(set(emulated.last_frame().getdata()))
    assert shown == [{RED}, {BLACK}]


def test_a_stop_request_ends_the_wait_for_a_stuck_panel():
    with emulator.EmulatedPanel(faults=["busy-stuck"]) as emulated, emulated.panel() as panel:
        panel.request_stop()
        with pytest.raises(epd2in13.Error) as stopped:
            panel.show(epd2in13.Canvas())
        assert stopped.value.code == CODES["STOPPED"]


def test_the_header_takes_its_clock_and_timing_from_the_settings(header):
    with epd2in13.Panel() as panel:
        panel.show(epd2in13.Canvas())
        short = emulator.clock_ms()
    emulator.reset(timing="lifelike")
    with epd2in13.Panel() as panel:
        panel.show(epd2in13.Canvas())
        assert emulator.clock_ms() >= short + 15000  # a full refresh keeps busy for 15 s


@pytest.mark.parametrize("settings,exception", [
    ({"scale": 0}, ValueError), ({"scale": 17}, ValueError), ({"clock": "slow"}, ValueError),
    ({"timing": 1}, TypeError), ({"variants": ["sideways"]}, ValueError),
    ({"faults": ["chip-open"]}, ValueError), ({"faults": 3}, TypeError),
    ({"frames": 5}, TypeError), ({"trace": "/nonexistent-folder/trace.txt"}, emulator.EmulatorError),
    ({"colour": "red"}, TypeError)])
def test_bad_emulator_settings_raise(settings, exception):
    with pytest.raises(exception):
        emulator.EmulatedPanel(**settings)


def test_the_header_refuses_bad_settings_and_keeps_its_own(header):
    with pytest.raises(emulator.EmulatorError):
        emulator.reset(trace="/nonexistent-folder/trace.txt")
    with pytest.raises(ValueError):
        emulator.reset(faults=["sideways"])
    with epd2in13.Panel() as panel:  # still the test's settings: pictures into its folder
        panel.show(epd2in13.Canvas())
    assert (header / "latest.png").exists()


def test_a_trace_names_the_commands_sent(tmp_path):
    trace = tmp_path / "trace.txt"
    with emulator.EmulatedPanel(trace=str(trace)) as emulated, emulated.panel() as panel:
        panel.show(epd2in13.Canvas())
    assert "command: write RAM black/white (0x24)" in trace.read_text()


def test_copies_and_pickles_never_share_what_the_library_frees():
    canvas = epd2in13.Canvas()
    canvas.pixel(0, 0, "red")
    twin = copy.deepcopy(canvas)
    del canvas
    gc.collect()
    assert twin.at(0, 0) == "red"
    with emulator.EmulatedPanel() as emulated, emulated.panel() as panel:
        for thing in (emulated, panel, twin):
            with pytest.raises(TypeError):
                pickle.dumps(thing)
        for thing in (emulated, panel):
            for copier in (copy.copy, copy.deepcopy):
                with pytest.raises(TypeError):
                    copier(thing)
        panel.show(twin)
