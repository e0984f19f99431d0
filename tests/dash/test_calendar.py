"""The calendar's month grid, the agenda's next events from an iCalendar file (recurring
ones, exceptions, day-long ones, ones already over), and the playlist of screens."""
from PIL import Image

from conftest import BLACK, WHITE, count, run_dash
from test_run import frames, panel
from test_sources import source
from test_widgets import widget

ICS = """BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//tests//EN
BEGIN:VEVENT
UID:1
DTSTART:20270104T093000Z
DTEND:20270104T100000Z
SUMMARY:Standup
RRULE:FREQ=DAILY;COUNT=10
EXDATE:20270105T093000Z
END:VEVENT
BEGIN:VEVENT
UID:2
DTSTART;VALUE=DATE:20270106
SUMMARY:Holiday
END:VEVENT
BEGIN:VEVENT
UID:3
DTSTART:20270104T070000Z
DTEND:20270104T073000Z
SUMMARY:Over already
END:VEVENT
BEGIN:VEVENT
UID:4
DTSTART;TZID=Europe/Berlin:20270104T150000
DTEND;TZID=Europe/Berlin:20270104T160000
SUMMARY:Call
END:VEVENT
END:VCALENDAR
"""

VIRTUAL = {"EPD_SIM_CLOCK": "virtual"}


def once(folder, layout, start):
    folder.write("layout.toml", layout)
    r = run_dash(["--once", "--out", "f.png", "--start", start, "layout.toml"], folder.path, env=VIRTUAL)
    assert r.returncode == 0, r.stderr
    return Image.open(folder.path / "f.png").convert("RGB"), r


def test_the_agenda_lists_the_next_events_in_order(folder):
    folder.write("cal.ics", ICS)
    layout = source("cal", "file", path="cal.ics") + widget("agenda", 0, 0, 250, 80, source="cal", size=12, days=3)
    picture, _ = once(folder, layout, "2027-01-04 08:00")
    # Berlin's 15:00 is 14:00 in UTC; Tuesday's standup is an exception; Thursday's is past
    # the three days.
    lines = ["09:30 Standup", "14:00 Call", "Wed Holiday", "Wed 09:30 Standup"]
    twin = "".join(widget("text", 0, 12 * i, 250, 12, size=12, text=t) for i, t in enumerate(lines))
    expected, _ = once(folder, twin, "2027-01-04 08:00")
    assert list(picture.getdata()) == list(expected.getdata())


def test_a_bad_calendar_keeps_the_agenda_blank_with_its_mark(folder):
    folder.write("cal.ics", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:garbage\n")
    layout = source("cal", "file", path="cal.ics") + widget("agenda", 0, 0, 120, 40, source="cal", size=12)
    picture, _ = once(folder, layout, "2027-01-04 08:00")
    assert count(picture, (0, 10, 120, 30), BLACK) == 0


def test_the_calendar_marks_today_in_its_month(folder):
    layout = widget("calendar", 0, 0, 140, 122, size=12)
    picture, _ = once(folder, layout, "2027-01-04 08:00")  # a Monday: the first cell of its row
    cell_w, row_h = 140 // 7, 122 // 8
    # 1 January 2027 is a Friday: Monday the 4th opens the grid's second week (row 3).
    today = (0, 3 * row_h, cell_w, row_h)
    assert count(picture, today, BLACK) > count(picture, today, WHITE)
    later, _ = once(folder, layout, "2027-01-05 08:00")
    assert count(later, today, BLACK) < count(later, today, WHITE)
    assert count(later, (cell_w, 3 * row_h, cell_w, row_h), BLACK) > count(later, (cell_w, 3 * row_h, cell_w, row_h), WHITE)


SCREENS = widget("text", 0, 0, 100, 16, text="always") + \
    '[[widget]]\nname = "d"\ntype = "text"\nx = 0\ny = 20\nwidth = 100\nheight = 16\ntext = "day"\n' + \
    '[[widget]]\nname = "n"\ntype = "text"\nx = 0\ny = 20\nwidth = 100\nheight = 16\ntext = "night"\n'


def test_timed_screens_show_in_their_hours(folder):
    layout = SCREENS + '[[screen]]\nwidgets = ["d"]\nfrom = "07:00"\nuntil = "22:00"\n' + \
        '[[screen]]\nwidgets = ["n"]\nfrom = "22:00"\nuntil = "07:00"\n'
    day, _ = once(folder, layout, "2027-01-04 12:00")
    night, _ = once(folder, layout, "2027-01-04 23:30")
    early, _ = once(folder, layout, "2027-01-05 06:59")
    twin_day, _ = once(folder, widget("text", 0, 0, 100, 16, text="always") + widget("text", 0, 20, 100, 16, text="day"),
                       "2027-01-04 12:00")
    twin_night, _ = once(folder, widget("text", 0, 0, 100, 16, text="always") +
                         widget("text", 0, 20, 100, 16, text="night"), "2027-01-04 12:00")
    assert list(day.getdata()) == list(twin_day.getdata())
    assert list(night.getdata()) == list(twin_night.getdata())
    assert list(early.getdata()) == list(twin_night.getdata())


def test_screens_in_turn_each_for_its_minutes(folder):
    layout = panel(full_every=0, full_minutes=0) + SCREENS + \
        '[[screen]]\nwidgets = ["d"]\nminutes = 2\n[[screen]]\nwidgets = ["n"]\nminutes = 1\n'
    folder.write("layout.toml", layout)
    env = dict(VIRTUAL, EPD_SIM_FRAMES="frames", EPD_SIM_SCALE="1")
    r = run_dash(["--run-for", "599", "--start", "2027-01-04 08:00", "layout.toml"], folder.path, env=env)
    assert r.returncode == 0, r.stderr
    # A turn of three minutes from 08:00 (minute 28,923,360 of the epoch, a multiple of
    # three): "d" at 0-2, "n" at 2-3, "d" at 3-5 ... one partial refresh at each change.
    minutes = [round(f["start_ms"] / 60000) for f in frames(folder)]
    assert minutes == [0, 2, 3, 5, 6, 8, 9], minutes
