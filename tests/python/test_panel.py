"""Panels: what a show puts on the emulated glass, the refreshes, the panel's failures and
refusals, and a panel used after close."""
import array
import os
import subprocess
import threading

import pytest

import epd2in13
from epd2in13 import emulator
from conftest import CODES, png_colours, program

WHITE, BLACK, RED = (255, 255, 255), (0, 0, 0), (200, 0, 0)


def glass():
    """The glass in landscape, 250 x 122: {(x, y): colour}."""
    image = emulator.last_frame()
    return {(x, y): image.getpixel((x, y)) for y in range(122) for x in range(250)}


def landscape_of(rotation, x, y):
    """Where a canvas pixel shows on the glass seen in landscape (the demo's view)."""
    return {90: (x, y), 270: (249 - x, 121 - y), 0: (y, 121 - x), 180: (249 - y, x)}[rotation]


@pytest.mark.parametrize("rotation", [90, 270, 0, 180])
def test_a_canvas_shown_lands_on_the_glass_where_it_was_drawn(header, rotation):
    canvas = epd2in13.Canvas(rotation)
    canvas.rectangle(10, 5, 19, 9, "black", "solid")
    canvas.pixel(100, 60, "red")
    with epd2in13.Panel() as panel:
        panel.show(canvas)
    expected = {landscape_of(rotation, x, y): BLACK for x in range(10, 20) for y in range(5, 10)}
    expected[landscape_of(rotation, 100, 60)] = RED
    shown = glass()
    assert {point: colour for point, colour in shown.items() if colour != WHITE} == expected
    assert emulator.findings() == []


def test_the_glass_is_the_emulators_picture_and_the_canvass_own(header):
    canvas = epd2in13.Canvas()
    canvas.text(5, 5, "Glass", 24)
    canvas.circle(200, 60, 40, "red", "solid")
    canvas.line(0, 121, 249, 0, "black", 3)
    with epd2in13.Panel() as panel:
        panel.show(canvas)
    assert emulator.frame_count() == 1
    path = emulator.last_frame_path()
    assert os.path.basename(path) == "frame-0001.png" and (header / "latest.png").exists()
    frame, size = png_colours(path)  # written by the emulator itself
    assert size == (250, 122)
    assert emulator.last_frame().tobytes() == frame == canvas.to_image().tobytes()


def img2epd_planes(tmp_path, *options):
    """img2epd's planes and preview of a test picture, the preview at one pixel a pixel."""
    from PIL import Image

    out = tmp_path / ("img2epd" + "".join(options))
    out.mkdir()
    subprocess.run([program("EPD_IMG2EPD"), *options, "--planes", str(out / "bw"), str(out / "red"),
                    "--preview", str(out / "preview.png"),
                    os.path.join(os.environ["EPD_SOURCE_DIR"], "tests", "fixtures",
                                 "three_colours.png")], check=True)
    with Image.open(out / "preview.png") as preview:
        preview = preview.convert("RGB")
        scale = preview.width // (122 if "--portrait" in options else 250)
        small = preview.resize((preview.width // scale, preview.height // scale), Image.NEAREST)
    return ((out / "bw").read_bytes(), (out / "red").read_bytes()), small


def test_planes_from_img2epd_show_as_its_preview(header, tmp_path):
    planes, preview = img2epd_planes(tmp_path)
    with epd2in13.Panel() as panel:
        panel.show(planes)
    shown = glass()
    assert [shown[(x, y)] for y in range(122) for x in range(250)] == list(preview.getdata())


def test_portrait_planes_show_turned_as_the_panel_stands(header, tmp_path):
    planes, preview = img2epd_planes(tmp_path, "--portrait")
    with epd2in13.Panel() as panel:
        panel.show(planes)
    shown = glass()
    # Landscape (x, y) shows portrait (121 - y, x).
    assert all(shown[(x, y)] == preview.getpixel((121 - y, x)) for y in range(122) for x in range(250))


def test_planes_are_taken_from_any_buffer(header, tmp_path):
    (bw, red), _ = img2epd_planes(tmp_path)
    kinds = [(bw, red), [bytearray(bw), memoryview(red)], (array.array("B", bw), bytearray(red)),
             (memoryview(bytes(x for b in bw for x in (b, 0)))[::2], red)]  # strided
    try:
        import numpy
        kinds.append((numpy.frombuffer(bw, numpy.uint8), numpy.frombuffer(red, numpy.uint8)))
    except ImportError:
        pass
    with epd2in13.Panel() as panel:
        panel.show((bw, red))
        first = emulator.last_frame().tobytes()
        for planes in kinds:
            panel.clear()
            panel.show(planes)
            assert emulator.last_frame().tobytes() == first, type(planes[0])


def box_on_glass(x, y, width, height):
    """A partial refresh's box on a landscape canvas, widened to whole bytes of the
    controller's RAM: its rows run across the panel's 122-pixel side from the bottom up."""
    low = (121 - (y + height - 1)) // 8 * 8
    high = (121 - y) // 8 * 8 + 7
    return {(px, py) for px in range(x, x + width) for py in range(121 - min(high, 121), 122 - low)}


def test_a_partial_refresh_changes_its_box_only_and_leaves_red(header):
    first = epd2in13.Canvas()
    first.rectangle(100, 40, 140, 70, "red", "solid")
    black = epd2in13.Canvas()
    black.clear("black")
    with epd2in13.Panel() as panel:
        panel.show(first)
        panel.show(black, mode="partial", box=(90, 50, 60, 11))
        assert panel.last_refresh == "partial"
    box = box_on_glass(90, 50, 60, 11)
    red_block = {(x, y) for x in range(100, 141) for y in range(40, 71)}
    shown = glass()
    for point, colour in shown.items():
        expected = RED if point in red_block else BLACK if point in box else WHITE
        assert colour == expected, point
    assert emulator.findings() == []


def test_boxes_are_shown_with_one_partial_refresh(header):
    black = epd2in13.Canvas()
    black.clear("black")
    boxes = [(10, 5, 20, 8), (100, 60, 30, 11), (200, 100, 80, 40)]
    with epd2in13.Panel() as panel:
        panel.show(epd2in13.Canvas())
        before = emulator.redraws()
        panel.show_boxes(black, boxes)
        assert emulator.redraws() == before + 1
        assert panel.last_refresh == "partial"
        panel.show_boxes(black, [])
        assert emulator.redraws() == before + 1
    covered = set().union(*(box_on_glass(*box) for box in boxes[:2]),
                          {p for p in box_on_glass(200, 100, 50, 22)})
    for point, colour in glass().items():
        assert colour == (BLACK if point in covered else WHITE), point


@pytest.mark.parametrize("boxes, exception", [
    (None, TypeError), ("abc", TypeError), ([None], TypeError), ([(1, 2, 3)], ValueError),
    ([(0, 0, 5, 5), (300, 0, 5, 5)], epd2in13.Error)])
def test_bad_boxes_raise_and_send_nothing(header, boxes, exception):
    with epd2in13.Panel() as panel:
        panel.show(epd2in13.Canvas())
        before = emulator.redraws()
        with pytest.raises(exception):
            panel.show_boxes(epd2in13.Canvas(), boxes)
        assert emulator.redraws() == before


def test_refresh_modes_and_what_the_last_one_was(header):
    canvas = epd2in13.Canvas()
    canvas.rectangle(0, 0, 49, 49, "black", "solid")
    with epd2in13.Panel() as panel:
        assert panel.last_refresh is None
        panel.show(canvas, mode="partial")  # the first show is a full one
        assert panel.last_refresh == "full"
        for mode in ("fast", "base", "partial", "full"):
            canvas.pixel(60, 60, "black" if mode != "partial" else "white")
            panel.show(canvas, mode=mode)
            assert panel.last_refresh == mode
            assert emulator.last_frame().getpixel((0, 0)) == BLACK
        assert emulator.redraws() == 5
        panel.clear()
        assert set(emulator.last_frame().getdata()) == {WHITE}
        panel.sleep()
        assert emulator.asleep()
        panel.show(canvas)  # wakes it
        assert not emulator.asleep() and emulator.last_frame().getpixel((0, 0)) == BLACK
    assert emulator.asleep()  # the with block's end
    assert emulator.findings() == []


def test_leaving_the_with_block_releases_the_lines(header):
    with epd2in13.Panel():
        with pytest.raises(epd2in13.Error) as held:
            epd2in13.Panel()
        assert held.value.code == CODES["LINE"]
    with epd2in13.Panel() as again:
        again.clear()


def test_an_open_that_fails_says_what_failed_in_lgpios_words(header):
    with epd2in13.Panel():
        with pytest.raises(epd2in13.Error) as held:
            epd2in13.Panel()
    assert held.value.code == CODES["LINE"] and held.value.bus_code == -79
    assert held.value.reason == "GPIO 17 could not be claimed (GPIO busy)"
    assert str(held.value) == held.value.text + ": " + held.value.reason
    emulator.reset(faults=["spi-open"])
    try:
        with pytest.raises(epd2in13.Error) as spi:
            epd2in13.Panel(spi_channel=1)
        assert "/dev/spidev0.1 could not be opened (can not open SPI device)" in str(spi.value)
    finally:
        emulator.reset()


def test_a_closed_panel_raises_closed_from_every_call(header):
    panel = epd2in13.Panel()
    panel.close()
    panel.close()  # a second close does nothing
    calls = [lambda: panel.show(epd2in13.Canvas()), panel.clear, panel.sleep,
             lambda: panel.show((bytes(4000), bytes(4000))),
             lambda: panel.set_policy(full_after_partials=3), lambda: panel.set_busy_timeout(10),
             lambda: panel.show_boxes(epd2in13.Canvas(), [(0, 0, 8, 8)]),
             lambda: panel.last_refresh]
    for call in calls:
        with pytest.raises(epd2in13.Error) as closed:
            call()
        assert closed.value.code == CODES["CLOSED"]
    assert panel.error.code == CODES["CLOSED"]


def test_the_error_codes_are_the_headers():
    assert {name: getattr(epd2in13, "E_" + name) for name in CODES} == CODES


FAILURES = [
    (["chip-open"], {}, "open", "CHIP"),
    (["spi-open"], {}, "open", "SPI"),
    ([], {"chip": 3}, "open", "CHIP"),  # the emulated Pi 4 has gpiochip0 only
    (["no-panel"], {}, "show", "NOT_ANSWERING"),
    (["busy-stuck"], {"busy_timeout": 500}, "show", "NOT_ANSWERING"),
    (["busy-read"], {}, "show", "BUSY_READ"),
]


@pytest.mark.parametrize("faults,settings,when,code", FAILURES)
def test_the_panels_failures_raise_error_with_the_cores_code(tmp_path, faults, settings, when, code):
    emulator.reset(faults=faults)
    try:
        if when == "open":
            with pytest.raises(epd2in13.Error) as failure:
                epd2in13.Panel(**settings)
        else:
            panel = epd2in13.Panel(**settings)
            with pytest.raises(epd2in13.Error) as failure:
                panel.show(epd2in13.Canvas())
            # The failure stays: every call raises it, and the close does not again.
            with pytest.raises(epd2in13.Error) as again:
                panel.clear()
            assert again.value.code == failure.value.code
            assert panel.error.code == failure.value.code
            panel.close()
        assert failure.value.code == CODES[code]
        assert failure.value.text == epd2in13.error_text(CODES[code]) != "unknown error"
        if code == "BUSY_READ":  # lgpio's own reason is given with it
            assert failure.value.bus_code < 0 and failure.value.bus_text in str(failure.value)
    finally:
        emulator.reset()


def test_refusals_of_the_core_raise_error(header):
    with epd2in13.Panel(least_gap_seconds=100) as panel:
        with pytest.raises(epd2in13.Error) as size:
            panel.show(epd2in13.Canvas(width=122, height=249))
        assert size.value.code == CODES["CANVAS_SIZE"] and isinstance(size.value, ValueError)
        panel.show(epd2in13.Canvas())
        with pytest.raises(epd2in13.Error) as outside:
            panel.show(epd2in13.Canvas(), mode="partial", box=(250, 0, 10, 10))
        assert outside.value.code == CODES["OUTSIDE"]
        with pytest.raises(epd2in13.Error) as soon:
            panel.show(epd2in13.Canvas())
        assert soon.value.code == CODES["TOO_SOON"]
        assert panel.error is None  # refusals are not failures: the panel goes on
        panel.show(epd2in13.Canvas(), mode="partial")


BAD_SHOWS = [
    ("a canvas", {"mode": "slow"}, ValueError),
    ("a canvas", {"mode": 0}, TypeError),
    ("a canvas", {"box": (0, 0, 10)}, ValueError),
    ("a canvas", {"box": 5}, TypeError),
    ("a canvas", {"box": (0, 0, 1.5, 1)}, TypeError),
    ("a canvas", {"box": (0, 0, 2 ** 31, 1)}, ValueError),
    ("a canvas", {"dither": "fs"}, TypeError),
    ((bytes(3999), bytes(4000)), {}, ValueError),
    ((bytes(4000), bytes(4001)), {}, ValueError),
    ((bytes(4000),), {}, ValueError),
    ((bytes(4000), bytes(4000), bytes(4000)), {}, ValueError),
    ((bytes(4000), "no plane"), {}, TypeError),
    ((bytes(4000), bytes(4000)), {"crop": True}, TypeError),
    ("no-such-picture.png", {}, epd2in13.Error),  # a string is a path: E_FILE
    (os.path.join(os.path.dirname(__file__), "conftest.py"), {}, epd2in13.Error),  # no picture
    (None, {}, TypeError),
    (bytes(8000), {}, TypeError),
]


@pytest.mark.parametrize("picture,arguments,exception", BAD_SHOWS)
def test_bad_shows_raise_and_send_nothing(header, picture, arguments, exception):
    with epd2in13.Panel() as panel:
        with pytest.raises(exception):
            panel.show(epd2in13.Canvas() if picture == "a canvas" else picture, **arguments)
        assert emulator.redraws() == 0 and panel.error is None


@pytest.mark.parametrize("settings,exception", [
    ({"chip": "0"}, TypeError), ({"spi_baud": 2 ** 40}, ValueError),
    ({"busy_timeout": -1}, ValueError), ({"full_after_partials": 1.0}, TypeError),
    ({"colour": "red"}, TypeError)])
def test_bad_settings_raise_before_the_panel_opens(header, settings, exception):
    with pytest.raises(exception):
        epd2in13.Panel(**settings)
    with epd2in13.Panel():  # nothing was claimed
        pass


def test_a_policy_makes_every_third_partial_refresh_full(header):
    canvas = epd2in13.Canvas()
    with epd2in13.Panel(full_after_partials=2) as panel:
        panel.show(canvas)
        shown = []
        for _ in range(3):
            panel.show(canvas, mode="partial")
            shown.append(panel.last_refresh)
    assert shown == ["partial", "partial", "full"]


def test_threads_take_turns_on_the_panel(header):
    with epd2in13.Panel() as panel:
        panel.show(epd2in13.Canvas())
        failures = []

        def show(n):
            canvas = epd2in13.Canvas()
            canvas.rectangle(n * 20, 0, n * 20 + 9, 9, "black", "solid")
            try:
                for mode in ("partial", "fast", "partial", "full"):
                    panel.show(canvas, mode=mode)
            except Exception as error:  # noqa: BLE001 - the test reports any
                failures.append(error)

        threads = [threading.Thread(target=show, args=(n,)) for n in range(6)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert failures == [] and emulator.findings() == []
    assert emulator.redraws() == 1 + 6 * 4


def test_a_path_shows_the_picture_the_librarys_reader_makes_of_the_file(header, tmp_path):
    import pathlib
    from PIL import Image, ImageDraw

    photo = tmp_path / "card.png"
    picture = Image.new("RGB", (122, 250), "white")  # portrait: turned onto the glass
    draw = ImageDraw.Draw(picture)
    draw.rectangle((10, 20, 60, 90), fill="red")
    draw.ellipse((30, 120, 110, 230), fill="black")
    picture.save(photo)
    with epd2in13.Panel() as panel:
        assert (panel.width, panel.height) == (epd2in13.WIDTH, epd2in13.HEIGHT) == (250, 122)
        assert panel.size == (250, 122)
        panel.show(Image.open(photo))  # decoded by Pillow: the same pixels as the file's
        expected = emulator.last_frame().tobytes()
        for given in (str(photo), pathlib.Path(photo)):
            panel.show(given, mode="fast")
            assert emulator.last_frame().tobytes() == expected, given
    with epd2in13.Panel() as panel:
        with pytest.raises(epd2in13.Error) as refused:
            panel.show(tmp_path / "missing.jpg")
    assert refused.value.code == epd2in13.E_FILE and "missing.jpg" in str(refused.value)


def test_a_partial_refresh_asked_to_change_red_warns_once_for_the_panel(header):
    import warnings
    canvas = epd2in13.Canvas()
    with epd2in13.Panel() as panel:
        panel.show(canvas)
        canvas.rectangle(10, 10, 40, 40, "red", "solid")
        with pytest.warns(epd2in13.Note, match="red that changed waits") as told:
            panel.show(canvas, mode="partial")
            canvas.rectangle(50, 10, 80, 40, "red", "solid")
            panel.show_boxes(canvas, [(50, 10, 31, 31)])
        assert len(told) == 1
    with epd2in13.Panel() as panel, warnings.catch_warnings():
        warnings.simplefilter("error")
        panel.show(canvas)  # the same red, shown full: nothing to tell
        panel.show(canvas, mode="partial")
