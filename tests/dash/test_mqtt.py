"""Panels on a real broker: pictures and text pushed to a panel and to its group reach the
glass once each; availability, state and the glass are retained; the discovery configs hold
what Home Assistant needs; a panel away or a broker restarted loses nothing; bad input is
refused with a reason and the program runs on."""
import base64
import io
import json
import struct
import subprocess
import time
import zlib

import pytest
from PIL import Image

from broker import Broker, Panel, broker, needs_broker, panels  # noqa: F401 (fixtures)
from conftest import BLACK, RED, WHITE, count
from test_widgets import widget

pytestmark = needs_broker


def mqtt_table(broker, panel="kitchen", **keys):
    lines = ["[mqtt]", 'host = "127.0.0.1"', "port = %d" % broker.port, 'panel = "%s"' % panel,
             "reconnect_min = 1", "reconnect_max = 2"]
    for k, v in keys.items():
        lines.append("%s = %s" % (k, json.dumps(v) if not isinstance(v, bool) else str(v).lower()))
    return "\n".join(lines) + "\n"


def picture(colour, size=(250, 122), kind="PNG"):
    b = io.BytesIO()
    im = Image.new("RGB", size, WHITE)
    im.paste(colour, (0, 0, size[0] // 2, size[1]))
    im.save(b, kind)
    return b.getvalue()


def glass_of(frame_path):
    return Image.open(frame_path).convert("RGB").resize((250, 122), Image.NEAREST)


def left_half_is(frame_path, colour):
    im = glass_of(frame_path)
    return count(im, (10, 10, 100, 100), colour) == 100 * 100 and count(im, (140, 10, 100, 100), WHITE) == 100 * 100


def start(panels, tmp_path, name, layout, **keys):
    p = Panel(tmp_path / name, layout, **keys)
    panels.append(p)
    p.wait_log("connected to")
    return p


def online(broker, panel):
    broker.wait_for("epd/%s/availability" % panel, lambda b: b == b"online")


SLOTTED = widget("text", 0, 0, 250, 40, text="waiting", slot="news", size=24)


def test_pushes_to_a_panel_and_its_group_show_once_each(broker, panels, tmp_path):
    layout = mqtt_table(broker, groups=["house"]) + SLOTTED
    p = start(panels, tmp_path, "p", layout)
    online(broker, "kitchen")
    first = len(p.wait_frames(1))
    broker.publish("epd/group/house/picture/set", picture(BLACK))
    shown = p.wait_frames(first + 1)
    assert left_half_is(shown[-1], BLACK)
    # QoS 1 may deliver again, and a script may push twice: the glass is not refreshed again.
    broker.publish("epd/kitchen/picture/set", picture(BLACK))
    broker.publish("epd/group/house/picture/set", picture(BLACK))
    time.sleep(1.5)
    assert len(p.frames()) == first + 1
    broker.publish("epd/kitchen/picture/set", picture(RED, kind="PNG"))
    assert left_half_is(p.wait_frames(first + 2)[-1], RED)
    # The picture stays until cleared; pushed text then shows in its slot's widget.
    broker.publish("epd/kitchen/picture/clear", b"")
    broker.publish("epd/group/house/text/news/set", "Bins out tonight")
    deadline = time.time() + 10
    while time.time() < deadline:
        state = json.loads(broker.retained("epd/kitchen/state"))
        if state["slots"].get("news") == "Bins out tonight" and not state["picture"]:
            break
        time.sleep(0.1)
    last = glass_of(p.wait_frames(first + 3)[-1])
    assert count(last, (0, 0, 250, 40), BLACK) > 100 and count(last, (0, 60, 250, 62), BLACK) == 0
    glass = Image.open(io.BytesIO(broker.wait_for("epd/kitchen/glass", lambda b: b.startswith(b"\x89PNG"))))
    assert glass.size == (250, 122)
    assert p.stop() == 0
    assert broker.retained("epd/kitchen/availability") == b"offline"


def test_an_mqtt_source_takes_text_and_json_from_wildcard_topics(broker, panels, tmp_path):
    layout = mqtt_table(broker) + \
        '[[source]]\nname = "room"\ntype = "mqtt"\nformat = "json"\ntopic = "sensors/+/climate"\n' + \
        widget("value", 0, 0, 120, 30, value="room.temp", format=".1f", size=24)
    p = start(panels, tmp_path, "p", layout)
    online(broker, "kitchen")
    broker.publish("sensors/hall/climate", json.dumps({"temp": 21.25}))
    broker.wait_for("epd/kitchen/state", lambda b: "room" not in json.loads(b)["sources"])
    frames = p.wait_frames(2)
    assert count(glass_of(frames[-1]), (0, 0, 120, 30), BLACK) > 50
    broker.publish("sensors/hall/climate", "not json {")
    broker.wait_for("epd/kitchen/state", lambda b: "room" in json.loads(b)["sources"])
    assert p.running()


# Keys Home Assistant's MQTT discovery needs, as its documentation lists them: common to
# every config, the device's, and each component's own.
COMMON_KEYS = {"name", "unique_id", "device"}
DEVICE_KEYS = {"identifiers", "name", "model", "manufacturer", "sw_version"}
COMPONENT_KEYS = {
    "image": {"image_topic", "content_type"},
    "text": {"command_topic", "state_topic"},
    "button": {"command_topic"},
    "select": {"command_topic", "state_topic", "options"},
    "sensor": {"state_topic"},
    "binary_sensor": {"state_topic"},
}


def discovery(broker, prefix="homeassistant", wait=3):
    r = subprocess.run(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-t", prefix + "/#", "-v", "-W", str(wait),
                        "--retained-only"], capture_output=True, text=True)
    configs = {}
    for line in r.stdout.splitlines():
        topic, _, payload = line.partition(" ")
        configs[topic] = json.loads(payload)
    return configs


def test_discovery_configs_hold_what_home_assistant_needs(broker, panels, tmp_path):
    layout = mqtt_table(broker) + SLOTTED + \
        '[[screen]]\nname = "day"\nminutes = 5\n[[screen]]\nname = "night"\nminutes = 5\n'
    start(panels, tmp_path, "p", layout)
    online(broker, "kitchen")
    configs = discovery(broker)
    components = {t.split("/")[1] for t in configs}
    assert components == set(COMPONENT_KEYS)
    devices = set()
    for topic, config in configs.items():
        parts = topic.split("/")
        assert parts[0] == "homeassistant" and parts[-1] == "config" and len(parts) in (4, 5), topic
        component = parts[1]
        assert COMMON_KEYS | COMPONENT_KEYS[component] <= set(config), (topic, config)
        assert DEVICE_KEYS <= set(config["device"]) and isinstance(config["device"]["identifiers"], list)
        devices.add(json.dumps(config["device"], sort_keys=True))
        assert config.get("availability_topic") == "epd/kitchen/availability"
    assert len(devices) == 1
    assert len({c["unique_id"] for c in configs.values()}) == len(configs)
    select = next(c for t, c in configs.items() if "/select/" in t)
    assert select["options"] == ["day", "night"]
    # Home Assistant restarting says online: the configs come again.
    for topic in configs:
        broker.publish(topic, b"", retain=True)
    assert discovery(broker, wait=1) == {}
    broker.publish("homeassistant/status", "online")
    time.sleep(1)
    assert set(discovery(broker)) == set(configs)


def refreshes(panel):
    """Each frame's kind of refresh, from its sidecar (written just after its picture)."""
    out = []
    for path in panel.frames():
        deadline = time.time() + 5
        while True:
            try:
                with open(path[:-len(".png")] + ".json") as f:
                    out.append(json.load(f)["refresh"])
                break
            except (OSError, ValueError):
                if time.time() > deadline:
                    raise
                time.sleep(0.05)
    return out


def test_a_chosen_screen_stays_and_a_refresh_is_full(broker, panels, tmp_path):
    layout = mqtt_table(broker) + \
        widget("rule", 0, 0, 250, 10, name="top", thickness=10) + widget("rule", 0, 100, 250, 10, name="low", thickness=10) + \
        '[[screen]]\nname = "day"\nwidgets = ["top"]\nminutes = 600\n' + \
        '[[screen]]\nname = "night"\nwidgets = ["low"]\nminutes = 600\n'
    p = start(panels, tmp_path, "p", layout)
    # The rotation runs by the clock (600 minutes each), so either screen may show first:
    # choose the other one.
    first = json.loads(broker.wait_for("epd/kitchen/state", lambda b: json.loads(b)["screen"] in ("day", "night")))["screen"]
    chosen = "night" if first == "day" else "day"
    broker.publish("epd/kitchen/screen/set", chosen)
    broker.wait_for("epd/kitchen/state", lambda b: json.loads(b)["screen"] == chosen)
    last = glass_of(p.wait_frames(2)[-1])
    top, low = (0, 2500) if chosen == "night" else (2500, 0)
    assert count(last, (0, 0, 250, 10), BLACK) == top and count(last, (0, 100, 250, 10), BLACK) == low
    shown = len(p.frames())
    broker.publish("epd/kitchen/refresh/set", "PRESS")
    p.wait_frames(shown + 1)
    assert refreshes(p)[-1] == "full refresh"


def test_a_100_mb_message_is_refused_by_its_size(broker, panels, tmp_path):
    p = start(panels, tmp_path, "p", mqtt_table(broker) + SLOTTED)
    online(broker, "kitchen")
    shown = len(p.wait_frames(1))
    huge = tmp_path / "huge.png"
    with open(huge, "wb") as f:
        f.write(picture(BLACK))
        f.truncate(100 << 20)
    subprocess.run(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(broker.port), "-t", "epd/kitchen/picture/set", "-q", "1", "-f", str(huge)],
                   check=True, timeout=120)
    broker.wait_for("epd/kitchen/state", lambda b: "104857600 bytes is over the limit" in json.loads(b)["error"], wait=60)
    assert p.running() and len(p.frames()) == shown


def test_a_panel_away_gets_what_was_pushed_meanwhile(broker, panels, tmp_path):
    layout = mqtt_table(broker) + SLOTTED
    p = start(panels, tmp_path, "p", layout)
    online(broker, "kitchen")
    assert p.stop() == 0
    broker.publish("epd/kitchen/picture/set", picture(BLACK))
    # The same panel (its client id) started again elsewhere: the session brings the picture.
    again = start(panels, tmp_path, "again", layout)
    broker.wait_for("epd/kitchen/state", lambda b: json.loads(b)["picture"])
    time.sleep(0.5)
    assert left_half_is(again.frames()[-1], BLACK)


@pytest.mark.parametrize("protocol", ["3.1.1", "5"])
def test_a_broker_restart_loses_nothing_and_shows_nothing_twice(broker, panels, tmp_path, protocol):
    layout = mqtt_table(broker, groups=["house"], protocol=protocol) + SLOTTED
    p = start(panels, tmp_path, "p", layout)
    online(broker, "kitchen")
    broker.publish("epd/group/house/picture/set", picture(BLACK))
    before = len(p.wait_frames(2))
    broker.stop()
    p.wait_log("lost the broker")
    broker.start()
    # Published before the panel is back (its waits are a second or more): the session the
    # broker kept through its restart holds it.
    broker.publish("epd/group/house/picture/set", picture(RED))
    assert left_half_is(p.wait_frames(before + 1)[-1], RED)
    online(broker, "kitchen")
    time.sleep(1.5)
    assert len(p.frames()) == before + 1
    assert p.stderr().count("connected to") == 2


def bomb():
    """A PNG whose header claims 30000 x 30000 pixels, in a few hundred bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = zlib.compress(b"\0" * 30001 * 4, 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 30000, 30000, 8, 0, 0, 0, 0)) + \
        chunk(b"IDAT", raw) + chunk(b"IEND", b"")


BAD = [
    ("epd/kitchen/picture/set", b"", "empty picture"),
    ("epd/kitchen/picture/set", b"\0" * 300000, "over the limit of 200000 bytes"),
    ("epd/kitchen/picture/set", bomb(), "over the limit"),
    ("epd/kitchen/picture/set", b"GIF89a not a picture we take", "epd/kitchen/picture/set: "),
    ("epd/kitchen/picture/set", json.dumps({"picture": base64.b64encode(picture(BLACK)).decode(), "dither": "yes"}).encode(),
     "unknown key 'dither'"),
    ("epd/kitchen/screen/set", b"no such screen", "no screen 'no such screen'"),
    ("epd/kitchen/text/news/set", b"caf\xe9 \xff", "not UTF-8"),
]


def test_bad_pushes_are_refused_with_a_reason_and_the_glass_kept(broker, panels, tmp_path):
    layout = mqtt_table(broker, max_bytes=200000) + SLOTTED
    p = start(panels, tmp_path, "p", layout)
    online(broker, "kitchen")
    shown = len(p.wait_frames(1))
    for topic, payload, reason in BAD:
        broker.publish(topic, payload)
        state = broker.wait_for("epd/kitchen/state", lambda b: reason in json.loads(b)["error"])
        assert json.loads(state)["problem"] is True
        assert p.running(), (topic, reason)
    # Bad text is shown with its bad bytes replaced; the pictures changed nothing.
    time.sleep(1)
    assert len(p.frames()) == shown + 1
    # Odd characters in a slot's name are a slot like any other.
    broker.publish("epd/kitchen/text/k\u00fcche \U0001F600/set", "hello")
    broker.wait_for("epd/kitchen/state", lambda b: json.loads(b)["slots"].get("k\u00fcche \U0001F600") == "hello")
    # A good envelope with options is taken.
    envelope = {"picture": base64.b64encode(picture(BLACK)).decode(), "options": "--dither none"}
    broker.publish("epd/kitchen/picture/set", json.dumps(envelope))
    assert left_half_is(p.wait_frames(shown + 2)[-1], BLACK)
    assert p.stop() == 0


def test_a_refused_login_is_said_and_the_program_runs_on(tmp_path, panels):
    subprocess.run(["mosquitto_passwd", "-b", "-c", str(tmp_path / "users"), "panel", "right horse"], check=True)
    b = Broker(tmp_path, "password_file %s\n" % (tmp_path / "users"), anonymous=False)
    try:
        (tmp_path / "wrong").write_text("battery staple\n")
        (tmp_path / "right").write_text("right horse\n")
        refused = Panel(tmp_path / "refused", mqtt_table(b, panel="a", username="panel", password_file="../wrong") + SLOTTED)
        panels.append(refused)
        refused.wait_log("refused the connection")
        # start() waits for the broker's welcome.
        taken = start(panels, tmp_path, "taken", mqtt_table(b, panel="b", username="panel", password_file="../right"))
        time.sleep(1)
        assert refused.running()
        assert refused.stop() == 0 and taken.stop() == 0
        for p in (refused, taken):
            assert "staple" not in p.stderr() and "horse" not in p.stderr()
    finally:
        b.stop()


def make_ca(folder, name):
    key, cert = folder / (name + ".key"), folder / (name + ".crt")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + name,
                    "-keyout", str(key), "-out", str(cert)], check=True, capture_output=True)
    return key, cert


def test_tls_with_a_wrong_ca_is_said_and_the_program_runs_on(tmp_path, panels):
    ca_key, ca = make_ca(tmp_path, "ca")
    _, other_ca = make_ca(tmp_path, "other")
    key, csr, cert = tmp_path / "server.key", tmp_path / "server.csr", tmp_path / "server.crt"
    subprocess.run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", str(key),
                    "-out", str(csr)], check=True, capture_output=True)
    subprocess.run(["openssl", "x509", "-req", "-in", str(csr), "-CA", str(ca), "-CAkey", str(ca_key), "-CAcreateserial",
                    "-days", "2", "-out", str(cert)], check=True, capture_output=True)
    b = Broker(tmp_path, "cafile %s\ncertfile %s\nkeyfile %s\n" % (ca, cert, key))
    try:
        wrong = Panel(tmp_path / "wrong", mqtt_table(b, panel="a", ca_file=str(other_ca)) + SLOTTED)
        panels.append(wrong)
        wrong.wait_log("certificate verify failed")
        right = start(panels, tmp_path, "right", mqtt_table(b, panel="b", ca_file=str(ca)))
        assert right.running() and wrong.running()
        assert wrong.stop() == 0 and right.stop() == 0
    finally:
        b.stop()


def test_a_panel_that_vanishes_is_offline_by_its_will(broker, panels, tmp_path):
    p = start(panels, tmp_path, "p", mqtt_table(broker) + SLOTTED)
    online(broker, "kitchen")
    # Killed, it sends no DISCONNECT: the broker publishes its will.
    p.process.kill()
    p.process.wait()
    broker.wait_for("epd/kitchen/availability", lambda b: b == b"offline", wait=15)


def test_a_reload_follows_the_layouts_topics(broker, panels, tmp_path):
    p = start(panels, tmp_path, "p", mqtt_table(broker) + SLOTTED)
    online(broker, "kitchen")
    # A new mqtt source: the new topic is subscribed.
    (p.folder / "layout.toml").write_text(mqtt_table(broker) + SLOTTED +
                                          '[[source]]\nname = "hall"\ntype = "mqtt"\ntopic = "hall/temp"\n' +
                                          widget("value", 0, 60, 120, 30, value="hall", size=24))
    p.wait_log("read again")
    broker.wait_for("epd/kitchen/state", lambda b: "no message on hall/temp" in json.loads(b)["sources"].get("hall", ""))
    broker.publish("hall/temp", "19.5")
    broker.wait_for("epd/kitchen/state", lambda b: json.loads(b)["sources"] == {})
    assert count(glass_of(p.frames()[-1]), (0, 60, 120, 30), BLACK) > 50
    # Without [mqtt] the panel leaves the broker, saying so.
    (p.folder / "layout.toml").write_text(SLOTTED)
    p.wait_log("off the broker")
    broker.wait_for("epd/kitchen/availability", lambda b: b == b"offline")
    assert p.running()
