#!/usr/bin/env python3
"""What one mosquitto on this machine holds, for docs/mqtt.md: its memory with many idle
clients connected (as a fleet of panels is), and how many QoS 1 messages a second one
publisher gets through it to one subscriber. A broker of its own on a free loopback port.

    python3 bench/mqtt_broker_load.py --clients 1000 --messages 20000
"""
import argparse
import socket
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "dash"))
from broker import Broker  # noqa: E402


def connect_packet(client_id):
    """An MQTT 3.1.1 CONNECT, clean session off, keep-alive 600 s."""
    cid = client_id.encode()
    body = b"\x00\x04MQTT\x04\x00" + struct.pack(">H", 600) + struct.pack(">H", len(cid)) + cid
    return bytes([0x10, len(body)]) + body


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--clients", type=int, default=1000)
    ap.add_argument("--messages", type=int, default=20000)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        b = Broker(Path(tmp), "max_connections -1\n")
        sockets = []
        try:
            idle = rss_mib(b.process.pid)
            for n in range(args.clients):
                s = socket.create_connection(("127.0.0.1", b.port))
                s.sendall(connect_packet("load-%d" % n))
                if s.recv(4)[:1] != b"\x20":
                    raise SystemExit("client %d was not accepted" % n)
                sockets.append(s)
            time.sleep(0.5)
            held = rss_mib(b.process.pid)
            print("broker memory: %.1f MiB idle, %.1f MiB with %d clients (%.1f KiB each)" %
                  (idle, held, args.clients, (held - idle) * 1024 / args.clients))
            sub = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(b.port), "-t", "load/x", "-q", "1", "-C",
                                    str(args.messages)], stdout=subprocess.DEVNULL)
            time.sleep(0.5)
            lines = "".join("message %06d with a payload of some sixty bytes, as a state is\n" % i
                            for i in range(args.messages))
            start = time.time()
            subprocess.run(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(b.port), "-t", "load/x", "-q", "1", "-l"], input=lines.encode(),
                           check=True, timeout=300)
            sub.wait(timeout=300)
            took = time.time() - start
            print("QoS 1, one publisher to one subscriber: %d messages in %.2f s, %.0f a second" %
                  (args.messages, took, args.messages / took))
        finally:
            for s in sockets:
                s.close()
            b.stop()


if __name__ == "__main__":
    main()
