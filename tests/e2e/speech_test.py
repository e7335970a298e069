"""Ilvea speaks through speech-dispatcher into a PulseAudio null sink while the
main window keeps answering, and a key typed during the speech lands after it.
With speech-dispatcher gone, espeak-ng speaks directly.

Run by speech_test.sh (which starts the sink and cleans up). Arguments:
<ilvea> <window_ping> <data-fixture-dir> <start-up picture>
"""

import os
import re
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ilvea_x import Ilvea, log, main, wait_for  # noqa: E402

MEMORY_LINES = 100000
RATE = 22050
LOUD = 1000
STORY_ANSWER = ("once upon a time a little robot walked through a quiet forest and sang "
                "a song to every tree it met until the sun went down")
STORY_SHOWN = STORY_ANSWER[0].upper() + STORY_ANSWER[1:] + "."


class Recorder:
    """Samples from the null sink's monitor, each with the time it arrived."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["parec", "-d", "nul.monitor", "--raw", "--format=s16le", "--rate=%d" % RATE,
             "--channels=1", "--latency-msec=10"], stdout=subprocess.PIPE)
        self.loud = []  # times of loud stretches of samples
        self.samples = 0
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        fd = self.process.stdout.fileno()
        while True:
            chunk = os.read(fd, 441 * 2)
            if not chunk:
                return
            arrived = time.monotonic()
            count = len(chunk) // 2
            self.samples += count
            for i in range(0, count, 22):  # about 1 ms apart
                value = int.from_bytes(chunk[2 * i:2 * i + 2], "little", signed=True)
                if abs(value) > LOUD:
                    self.loud.append(arrived - (count - i) / RATE)

    def loud_between(self, start, end):
        return [t for t in self.loud if start <= t <= end]

    def stop(self):
        self.process.terminate()
        self.process.wait()


def players():
    """The programs playing into the sink now (PulseAudio's client binaries)."""
    out = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True).stdout
    return set(re.findall(r'application\.process\.binary = "([^"]*)"', out))


def connected_to_speechd(pid):
    """Whether the process holds a connection to the speech-dispatcher socket."""
    socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
    out = subprocess.run(["ss", "-xpn"], capture_output=True, text=True).stdout
    server_peers, own = set(), set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 8:
            continue
        local, local_inode, peer_inode = fields[4], fields[5], fields[7]
        if local == socket:
            server_peers.add(peer_inode)
        if "pid=%d," % pid in line:
            own.add(local_inode)
    return bool(server_peers & own)


def window_id(pid):
    out = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", r"^Ilvea \(V"],
                         capture_output=True, text=True, timeout=20).stdout.split()
    assert out, "no main window found"
    return out[-1]


def spoken_turn(ilvea, ping_tool, expect_player):
    """Types the story request; returns the figures of the spoken reply."""
    ilvea.activate()
    ilvea.focus_input()
    subprocess.run(["xdotool", "type", "--delay", "30", "tell me a story"], check=True, timeout=30)
    wait_for("the typed text", lambda: ilvea.your_message() == "tell me a story")
    time.sleep(1.0)  # the greeting's speech is long over; the sink is quiet

    recorder = Recorder()
    ping = subprocess.Popen([ping_tool, window_id(ilvea.process.pid), "25"],
                            stdout=subprocess.PIPE, text=True)
    time.sleep(0.3)
    enter = time.monotonic()
    subprocess.run(["xdotool", "key", "Return"], check=True, timeout=10)
    wait_for("the reply", lambda: ilvea.messages() == STORY_SHOWN, timeout=20)
    wait_for("the speech", lambda: recorder.loud_between(enter, time.monotonic()), timeout=10)
    first = recorder.loud_between(enter, time.monotonic())[0]
    quiet_before = not recorder.loud_between(enter - 0.3, enter)
    time.sleep(0.5)
    playing = players()
    typed = time.monotonic()
    subprocess.run(["xdotool", "type", "--delay", "30", "xyz"], check=True, timeout=10)
    time.sleep(0.4)
    during_input = ilvea.your_message()
    during_speech = bool(recorder.loud_between(time.monotonic() - 0.3, time.monotonic()))
    wait_for("the keys typed during the speech", lambda: ilvea.your_message() == "xyz",
             timeout=40)
    after = time.monotonic()
    # The last loud sample before the input box showed the keys.
    last = recorder.loud_between(enter, after)[-1]
    recorder.stop()
    ping.send_signal(signal.SIGTERM)
    out, _ = ping.communicate(timeout=30)
    pings = [tuple(map(float, line.split())) for line in out.splitlines() if line.strip()]
    return dict(enter=enter, first=first, last=last, after=after, typed=typed,
                quiet_before=quiet_before, during_input=during_input, during_speech=during_speech, playing=playing,
                pings=pings, expect_player=expect_player[0], not_player=expect_player[1])


def check_turn(figures, ilvea):
    latency = (figures["first"] - figures["enter"]) * 1000
    speech = figures["last"] - figures["first"]
    log("Enter to first audible sample: %.0f ms; speech %.1f s; players %s" % (
        latency, speech, sorted(figures["playing"])))
    assert speech >= 3.0, "the reply was spoken for only %.1f s" % speech
    assert figures["quiet_before"], "the sink was not quiet before Enter"
    assert figures["playing"] & figures["expect_player"], figures["playing"]
    assert not figures["playing"] & figures["not_player"], figures["playing"]
    assert figures["during_speech"], "the keys were not typed during the speech"
    assert figures["during_input"] == "tell me a story", \
        "input box during the speech: %r" % figures["during_input"]
    assert latency <= 300, "first sound %.0f ms after Enter" % latency
    return latency, speech


def freeze(pings, start, end):
    """The longest answer time of the pings sent while Ilvea spoke, in ms."""
    answered = [(sent, rtt) for sent, rtt in pings if start * 1000 <= sent <= end * 1000]
    assert answered, "no ping was sent during the speech"
    unanswered = [sent for sent, rtt in answered if rtt < 0]
    assert not unanswered, "%d pings got no answer" % len(unanswered)
    return max(rtt for _, rtt in answered), len(answered)


def run_case(binary, ping_tool, fixture, picture, expect_player, environment):
    for name, value in environment.items():
        os.environ[name] = value
    ilvea = Ilvea(binary, fixture, extra_files=[picture])
    with open(os.path.join(ilvea.dir, "memory.txt"), "ab") as memory:
        memory.write(b"tell me a story ~ " + STORY_ANSWER.encode() + b"\r\n")
        # A memory of some size, so that the turn's own work counts too.
        memory.write(b"".join(b"filler record %d about the weather ~ answer %d\r\n" % (k, k)
                              for k in range(MEMORY_LINES)))
    ilvea.EXPECTED_ALERTS = ()
    try:
        ilvea.start()
        ilvea.wait_for_greeting()
        figures = spoken_turn(ilvea, ping_tool, expect_player)
        latency, speech = check_turn(figures, ilvea)
        longest, count = freeze(figures["pings"], figures["enter"], figures["last"])
        log("longest answer of the window during the turn: %.1f ms (%d pings)" % (longest, count))
        assert longest <= 150, "the window did not answer for %.0f ms" % longest
        if "speech-dispatcher" in expect_player[0]:
            assert connected_to_speechd(ilvea.process.pid), "no connection to speech-dispatcher"
        ilvea.choose("Exit")
        ilvea.wait_clean_exit(timeout=30)
        with open(os.path.join(ilvea.dir, "memory.txt"), "rb") as memory:
            assert b"tell me a story ~ " + STORY_ANSWER.encode() in memory.read().splitlines()[-1]
        return latency, longest
    finally:
        ilvea.cleanup()
        for name in environment:
            del os.environ[name]


def test():
    binary, ping_tool, fixture, picture = sys.argv[1:5]
    log("-- through speech-dispatcher")
    # speech-dispatcher plays what its modules synthesise (older ones let the
    # module play); espeak-ng directly plays from Ilvea's own process.
    speechd = {"speech-dispatcher", "sd_espeak-ng"}
    run_case(binary, ping_tool, fixture, picture, (speechd, {"ilvea"}), {})
    log("-- speech-dispatcher stopped: espeak-ng directly")
    pid_file = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher", "pid",
                            "speech-dispatcher.pid")
    with open(pid_file) as f:
        os.kill(int(f.read().split()[0]), signal.SIGTERM)
    wait_for("speech-dispatcher to stop", lambda: not os.path.exists(pid_file), timeout=10)
    run_case(binary, ping_tool, fixture, picture, ({"ilvea"}, speechd), {"SPEECHD_CMD": "/nonexistent/speech-dispatcher"})


if __name__ == "__main__":
    main(test)
