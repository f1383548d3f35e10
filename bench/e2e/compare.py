#!/usr/bin/env python3
"""End-to-end comparison: the plugin against curl and jq on the same generated answers.

Starts the loopback answer server, runs each plugin command and its curl/jq peer in turn for
several rounds, and prints medians, ratios, peak memory and how each goal fares. Then a cartridge
upload of a large archive to the stand-in service, beside curl -F (--only-upload runs it alone). Timing and
peak memory come from wait4() of each child (the peak of a pipeline is its largest process).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

QUERY = "unstructured[0].data.concepts[?semanticType=='neop']"
JQ_SELECT = '[.unstructured[0].data.concepts[] | select(.semanticType=="neop")]'
TEXT = '[{"text":"Patient has lung cancer, but did not smoke. She may consider chemotherapy."}]'
FLOW = '[{"flow":{"elements":[{"annotator":{"name":"concept_detection"}}],"async":false}}]'
STARTUP_GOAL_MS = 5.0
MIB = 1024 * 1024
LIMIT = 1 << 30  # the default largest answer
# Hostile answers: name, path on the server, bound on the peak in bytes. Memory while an answer
# arrives stays within 1.25 times what was received plus a constant; a bomb stops at the limit
# within 1.1 times the limit plus the same constant; an announced oversize body is refused
# before any of it is read.
BOMBS = [
    ("gzip bomb, 256 MiB", "bomb256", 1.25 * 256 * MIB + 64 * MIB),
    ("gzip bomb, 1088 MiB", "bomb1088", 1.1 * LIMIT + 64 * MIB),
    ("announces 2 GiB", "oversize", 64 * MIB),
]
UPLOAD_GOAL_MIB = 32  # peak of an upload above a run that sends no file, whatever the file's size
LINK_GOAL_TRIPS = 4.5  # round trips of a command on a long link: (far - near) / round trip


def run_once(argv, cwd, env):
    """Runs argv with output to /dev/null; returns (seconds, peak RSS in bytes, status)."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=null,
                                stderr=null, close_fds=True)
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return elapsed, usage.ru_maxrss * 1024, proc.returncode


def run_measured(argv, cwd, env):
    """As run_once, but the peak is that of the program alone. wait4() of a child counts the
    launcher's memory before exec (about 17 MiB of Python), which hides the few MiB that matter
    here; GNU time, a small process, forks the program and reports its peak itself."""
    timer = shutil.which("time", path="/usr/bin:/bin")
    if timer is None:
        return run_once(argv, cwd, env)
    with tempfile.NamedTemporaryFile(mode="r") as report:
        seconds, _, status = run_once([timer, "-f", "%M", "-o", report.name] + argv, cwd, env)
        lines = report.read().split()
    return seconds, int(lines[-1]) * 1024 if lines else 0, status


def upload_rows(build, rounds, upload_mb):
    """Uploads an archive of upload_mb MB with cartridge-create to the stand-in, beside curl -F
    with the same file, and beside a plugin run against the same stand-in that sends no file.
    Returns (table rows, goal met)."""
    vexa = os.path.join(build, "vexa")
    work = tempfile.mkdtemp(prefix="vexa-bench-upload-")
    server = subprocess.Popen(
        [os.path.join(build, "zantic-standin"), "--apikey", "bench-key", "--seconds", "3600",
         "--max-requests", "1000000"], stdout=subprocess.PIPE, text=True)
    try:
        port = int(server.stdout.readline())
        base = f"http://127.0.0.1:{port}"
        service = f"{base}/services/zantic/api"
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.path.join(work, "home"),
               "CUMULO_CONFIG_HOME": os.path.join(work, "config"), "IAM_ENDPOINT": base,
               "LC_ALL": "C.UTF-8"}
        os.makedirs(env["HOME"])
        with open(os.path.join(work, "orvane-credentials.env"), "w") as f:
            f.write(f"ZQX_SERVICE_URL={service}\nZQX_SERVICE_APIKEY=bench-key\n"
                    "ZQX_SERVICE_VERSION=2023-06-01\n")
        archive = os.path.join(work, "cartridge.zip")
        chunk = os.urandom(1000 * 1000)
        with open(archive, "wb") as f:
            for _ in range(upload_mb):
                f.write(chunk)
        token = json.loads(subprocess.run(
            ["curl", "-sS", "-X", "POST", "--data",
             "grant_type=urn:orvane:params:oauth:grant-type:apikey&apikey=bench-key",
             f"{base}/identity/token"], check=True, capture_output=True).stdout)["access_token"]
        commands = [
            ("vexa cartridge-create", [vexa, "zantic", "cartridge-create", "--archive-file", archive,
                                       "--output", "json"]),
            ("curl -F", ["curl", "-sS", "-H", f"Authorization: Bearer {token}", "-F",
                         f"archive_file=@{archive};filename=filename",
                         f"{service}/v1/cartridges?version=2023-06-01"]),
            ("vexa, no file (cartridges)", [vexa, "zantic", "cartridges", "--output", "json"]),
        ]
        times, peaks = {}, {}
        failures = []
        for round_number in range(rounds):
            for name, argv in commands:
                seconds, peak, status = run_measured(argv, work, env)
                if status != 0:
                    failures.append(f"{name}: exit status {status}")
                times.setdefault(name, []).append(seconds)
                peaks.setdefault(name, []).append(peak)
            print(f"bench: upload round {round_number + 1} of {rounds} done", file=sys.stderr)
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)

    mib = 1024 * 1024
    baseline = statistics.median(peaks["vexa, no file (cartridges)"])
    rows = [("upload", "file", "median", "peak (median)", "peak (max)", "above no-file run", "goal",
             "met?")]
    met = not failures
    for name, _ in commands:
        peak = statistics.median(peaks[name])
        judged = name == "vexa cartridge-create"
        above = max(peaks[name]) - baseline
        if judged:
            met = met and above <= UPLOAD_GOAL_MIB * mib
        rows.append((name, f"{upload_mb} MB" if "no file" not in name else "-",
                     f"{statistics.median(times[name]) * 1000:.0f} ms", f"{peak / mib:.0f} MiB",
                     f"{max(peaks[name]) / mib:.0f} MiB",
                     f"{above / mib:+.0f} MiB" if name.startswith("vexa") else "-",
                     f"<= {UPLOAD_GOAL_MIB} MiB" if judged else "",
                     ("yes" if met else "NO") if judged else ""))
    for failure in failures:
        rows.append((f"FAILED RUN: {failure}",) + ("",) * (len(rows[0]) - 1))
    return rows, met


def make_test_ca(folder):
    """A CA and a certificate for localhost and 127.0.0.1 that it signed, made with openssl."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt", "-days", "2",
            "-subj", "/CN=vexa bench CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=localhost")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n"
                "basicConstraints=critical,CA:FALSE\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
            "-days", "2", "-extfile", "server.ext", "-out", "server.crt")
    return [os.path.join(folder, name) for name in ("ca.crt", "server.crt", "server.key")]


def first_line(process):
    line = process.stdout.readline()
    if not line:
        sys.exit("bench: a helper of the long-link rows did not start")
    return int(line)


def link_rows(build, rounds, rtt_ms, wine_exe):
    """Runs `zantic profiles` over HTTPS against the stand-in, with the token endpoint and the
    service as two hosts behind two relays: once with no delay and once with a round trip of
    rtt_ms added in each relay. Returns (table rows, goal met or None when not judged)."""
    here = os.path.dirname(os.path.abspath(__file__))
    work = tempfile.mkdtemp(prefix="vexa-bench-link-")
    helpers = []
    try:
        ca, cert, key = make_test_ca(work)
        standin = subprocess.Popen(
            [os.path.join(build, "zantic-standin"), "--apikey", "bench-key", "--seconds", "3600",
             "--max-requests", "1000000", "--tls", cert, key], stdout=subprocess.PIPE, text=True)
        helpers.append(standin)
        target = f"127.0.0.1:{first_line(standin)}"
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.path.join(work, "home"),
               "LC_ALL": "C.UTF-8"}
        os.makedirs(env["HOME"])
        if wine_exe:
            argv = ["wine", os.path.abspath(wine_exe)]
            prefix = os.environ.get("WINEPREFIX") or os.path.join(work, "wine")
            env.update({"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEARCH": "win64",
                        "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
                        "SSL_CERT_FILE": "Z:" + ca.replace("/", "\\")})
            # One wine server for every run (it ends a minute after the last), so that no run pays
            # for starting it.
            os.makedirs(prefix, exist_ok=True)
            # (Its output goes nowhere: a server that lives on would hold a pipe open.)
            quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
            subprocess.run(["wineserver", "-p", "60"], env=env, **quiet)
            subprocess.run(["wine", "wineboot", "--init"], env=env, **quiet)
            name = "vexa.exe under wine"
        else:
            argv = [os.path.join(build, "vexa")]
            env["SSL_CERT_FILE"] = ca
            name = "vexa"
        settings = {}
        for rtt in (0, rtt_ms):
            ports = []
            for _ in ("token", "service"):
                relay = subprocess.Popen(
                    [sys.executable, os.path.join(here, "delay_relay.py"), "--target", target, "--rtt-ms", str(rtt),
                     "--seconds", "3600"], stdout=subprocess.PIPE, text=True)
                helpers.append(relay)
                ports.append(first_line(relay))
            folder = os.path.join(work, f"rtt{rtt}")
            os.makedirs(folder)
            with open(os.path.join(folder, "orvane-credentials.env"), "w") as f:
                f.write(f"ZQX_SERVICE_URL=https://localhost:{ports[1]}/services/zantic/api\n"
                        "ZQX_SERVICE_APIKEY=bench-key\nZQX_SERVICE_VERSION=2023-06-01\n")
            settings[rtt] = (folder, dict(env, IAM_ENDPOINT=f"https://localhost:{ports[0]}",
                                          CUMULO_CONFIG_HOME=os.path.join(folder, "config")))
        command = argv + ["zantic", "profiles", "--output", "json"]
        times = {rtt: [] for rtt in settings}
        failures = []
        for round_number in range(rounds + 1):
            for rtt, (folder, run_env) in settings.items():
                seconds, _, status = run_once(command, folder, run_env)
                if round_number == 0:
                    continue  # a first run that warms caches up (and wine's, when it is used)
                if status != 0:
                    failures.append(f"{name} profiles at {rtt} ms: exit status {status}")
                times[rtt].append(seconds)
    finally:
        for helper in helpers:
            helper.kill()
            helper.wait()
        shutil.rmtree(work, ignore_errors=True)

    near, far = statistics.median(times[0]), statistics.median(times[rtt_ms])
    trips = (far - near) / (rtt_ms / 1000)
    judged = not wine_exe  # the goal is the Linux build's; wine's own overhead is shown beside it
    met = trips <= LINK_GOAL_TRIPS and not failures
    rows = [("long link", "program", "0 ms round trip", f"{rtt_ms} ms round trip", "round trips", "goal", "met?"),
            ("zantic profiles over HTTPS, token endpoint and service as two hosts", name,
             f"{near * 1000:.0f} ms", f"{far * 1000:.0f} ms", f"{trips:.1f}",
             f"<= {LINK_GOAL_TRIPS}" if judged else "", ("yes" if met else "NO") if judged else "")]
    for failure in failures:
        rows.append((f"FAILED RUN: {failure}",) + ("",) * (len(rows[0]) - 1))
    return rows, (met if judged else (False if failures else None))


def print_table(rows):
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    for index, row in enumerate(rows):
        print(" | ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
        if index == 0:
            print("-|-".join("-" * width for width in widths))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build", help="build folder with vexa and the server")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--sizes", default="5,10,20", help="answer sizes in MB")
    parser.add_argument("--startup-rounds", type=int, default=30)
    parser.add_argument("--bomb-rounds", type=int, default=3, help="runs of each hostile answer (0: none)")
    parser.add_argument("--upload-mb", type=int, default=200,
                        help="archive size of the upload row in MB (0: no upload row)")
    parser.add_argument("--only-upload", action="store_true", help="run the upload row alone")
    parser.add_argument("--link-rtt-ms", type=int, default=100,
                        help="round trip of the long-link rows in ms (0: no long-link rows)")
    parser.add_argument("--link-rounds", type=int, default=9, help="runs of each long-link command")
    parser.add_argument("--only-link", action="store_true", help="run the long-link rows alone")
    parser.add_argument("--link-wine", metavar="EXE",
                        help="run the long-link rows with this Windows program under wine instead")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if args.only_link:
        rows, met = link_rows(build, args.link_rounds, args.link_rtt_ms, args.link_wine)
        print_table(rows)
        print(f"\n{args.link_rounds} runs each; round trips = (far - near) median / round trip.")
        print("bench: every goal met" if met in (True, None) else "bench: some goals not met")
        return 0
    if args.only_upload:
        rows, met = upload_rows(build, args.rounds, args.upload_mb)
        print_table(rows)
        print(f"\n{args.rounds} rounds; peak of the program itself (GNU time); the goal: an upload's peak at most "
              f"{UPLOAD_GOAL_MIB} MiB above the run that sends no file.")
        print("bench: every goal met" if met else "bench: some goals not met")
        return 0

    for tool in ("curl", "jq"):
        if shutil.which(tool) is None:
            sys.exit(f"bench: {tool} is missing (scripts/setup installs it)")
    vexa = os.path.join(build, "vexa")
    sizes = [int(s) for s in args.sizes.split(",") if s]

    work = tempfile.mkdtemp(prefix="vexa-bench-")
    server = subprocess.Popen(
        [os.path.join(build, "zantic-answer-server"), "--seconds", "3600", "--sizes", args.sizes]
        + (["--bombs"] if args.bomb_rounds > 0 else []),
        stdout=subprocess.PIPE, text=True)
    try:
        port = int(server.stdout.readline())
        answer_bytes = {}
        for _ in sizes:
            name, size = server.stdout.readline().split()
            answer_bytes[int(name.removesuffix("mb"))] = int(size)
        base = f"http://127.0.0.1:{port}"
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.path.join(work, "home"),
               "CUMULO_CONFIG_HOME": os.path.join(work, "config"), "IAM_ENDPOINT": base,
               "LC_ALL": "C.UTF-8"}
        os.makedirs(env["HOME"])
        folders = {}
        for mb in sizes:
            folders[mb] = os.path.join(work, f"{mb}mb")
            os.makedirs(folders[mb])
            with open(os.path.join(folders[mb], "orvane-credentials.env"), "w") as f:
                f.write(f"ZQX_SERVICE_URL={base}/{mb}mb/api\nZQX_SERVICE_APIKEY=bench-key\n"
                        "ZQX_SERVICE_VERSION=2023-06-01\n")
        for _, path, _ in BOMBS:
            folders[path] = os.path.join(work, path)
            os.makedirs(folders[path])
            with open(os.path.join(folders[path], "orvane-credentials.env"), "w") as f:
                f.write(f"ZQX_SERVICE_URL={base}/{path}/api\nZQX_SERVICE_APIKEY=bench-key\n"
                        "ZQX_SERVICE_VERSION=2023-06-01\n")

        def curl(mb):
            return (f"curl -sS -X POST -H 'Content-Type: application/json' --data '{TEXT}' "
                    f"'{base}/{mb}mb/api/v1/analyze?version=2023-06-01'")

        analyze = [vexa, "zantic", "analyze", "--unstructured", TEXT, "--annotator-flows", FLOW]
        # name, plugin argv, peer shell command (None: absolute goal), goal ratio
        data_commands = [
            ("--output json", analyze + ["--output", "json"], lambda mb: curl(mb) + " | jq .", 0.25),
            ("-j neop query", analyze + ["--output", "json", "-j", QUERY],
             lambda mb: curl(mb) + f" | jq '{JQ_SELECT}'", 0.2),
            ("--output yaml", analyze + ["--output", "yaml"], lambda mb: curl(mb) + " | jq .", 0.2),
            ("--output table", analyze + ["--output", "table"], lambda mb: curl(mb) + " | jq .", 0.2),
        ]
        startup_commands = [
            ("SendMetadata", [vexa, "SendMetadata"], 0),
            ("zantic --help", [vexa, "zantic", "--help"], 0),
            ("flag error", [vexa, "zantic", "analyze", "--bogus"], 1),
            ("/bin/true (reference)", ["/bin/true"], 0),
        ]

        times = {}   # (name, mb, side) -> [seconds]
        peaks = {}   # (name, mb, side) -> [bytes]
        failures = []
        for round_number in range(args.rounds):
            for mb in sizes:
                for name, argv, peer, _ in data_commands:
                    for side, command in (("vexa", argv), ("peer", ["/bin/sh", "-c", peer(mb)])):
                        seconds, peak, status = run_once(command, folders[mb], env)
                        if status != 0:
                            failures.append(f"{name} {mb} MB ({side}): exit status {status}")
                        times.setdefault((name, mb, side), []).append(seconds)
                        peaks.setdefault((name, mb, side), []).append(peak)
            print(f"bench: round {round_number + 1} of {args.rounds} done", file=sys.stderr)
        for name, path, _ in BOMBS:
            for _ in range(args.bomb_rounds):
                seconds, peak, status = run_once(analyze + ["--output", "json"], folders[path], env)
                if status != 1:
                    failures.append(f"{name}: exit status {status}, expected 1")
                times.setdefault((name, 0, "vexa"), []).append(seconds)
                peaks.setdefault((name, 0, "vexa"), []).append(peak)
        for name, argv, expected in startup_commands:
            for _ in range(args.startup_rounds):
                seconds, peak, status = run_once(argv, folders[sizes[0]], env)
                if status != expected:
                    failures.append(f"{name}: exit status {status}, expected {expected}")
                times.setdefault((name, 0, "vexa"), []).append(seconds)
                peaks.setdefault((name, 0, "vexa"), []).append(peak)
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)

    mib = 1024 * 1024
    rows = [("command", "answer", "vexa median", "peer median", "ratio", "goal", "met?",
             "vexa peak", "peer peak", "peak/answer", "big/small")]
    all_met = True
    largest, smallest = max(sizes), min(sizes)
    for name, _, _, goal in data_commands:
        for mb in sizes:
            mine = statistics.median(times[(name, mb, "vexa")])
            theirs = statistics.median(times[(name, mb, "peer")])
            peak = max(peaks[(name, mb, "vexa")])
            peer_peak = max(peaks[(name, mb, "peer")])
            ratio = mine / theirs
            per_answer = peak / answer_bytes[mb]
            # Every goal holds for the largest answer. A small one is shown, not judged: there
            # the program and its libraries (about 13 MiB whatever the answer) weigh most.
            met = None
            scale = ""
            if mb == largest:
                met = per_answer <= 2.0 and ratio <= goal
                if largest != smallest:
                    growth = mine / statistics.median(times[(name, smallest, "vexa")])
                    scale = f"{growth:.2f}"
                    met = met and growth <= 1.1 * largest / smallest  # 4.4 for 20 MB / 5 MB
                all_met = all_met and met
            rows.append((name, f"{answer_bytes[mb] / 1e6:.1f} MB", f"{mine * 1000:.0f} ms",
                         f"{theirs * 1000:.0f} ms", f"{ratio:.2f}",
                         f"<= {goal}" if mb == largest else "",
                         "" if met is None else ("yes" if met else "NO"),
                         f"{peak / mib:.0f} MiB", f"{peer_peak / mib:.0f} MiB",
                         f"{per_answer:.1f}", scale))
    for name, _, bound in BOMBS if args.bomb_rounds > 0 else []:
        mine = statistics.median(times[(name, 0, "vexa")])
        peak = max(peaks[(name, 0, "vexa")])
        met = peak <= bound
        all_met = all_met and met
        rows.append((name, "-", f"{mine * 1000:.0f} ms", "-", "-", f"peak <= {bound / mib:.0f} MiB",
                     "yes" if met else "NO", f"{peak / mib:.0f} MiB", "-", "-", ""))
    for name, _, _ in startup_commands:
        mine = statistics.median(times[(name, 0, "vexa")])
        reference = name.endswith("(reference)")
        met = reference or mine * 1000 <= STARTUP_GOAL_MS
        all_met = all_met and met
        rows.append((name, "-", f"{mine * 1000:.1f} ms", "-", "-",
                     "" if reference else f"<= {STARTUP_GOAL_MS:.0f} ms",
                     "" if reference else ("yes" if met else "NO"),
                     # wait4() counts the launcher's fork before exec: small runs show its size.
                     "-", "-", "-", ""))

    print_table(rows)
    print(f"\n{args.rounds} rounds in turn (startup: {args.startup_rounds} runs each); "
          f"ratio = vexa / peer median; goals (peak/answer <= 2 too) at {largest} MB; "
          f"big/small = {largest} MB / {smallest} MB vexa median, goal <= 4.4; "
          f"hostile answers: {args.bomb_rounds} runs each, the highest peak.")
    if args.upload_mb > 0:
        print()
        upload, upload_met = upload_rows(build, args.rounds, args.upload_mb)
        print_table(upload)
        print(f"\nupload: the peak of cartridge-create at most {UPLOAD_GOAL_MIB} MiB above the run "
              "that sends no file.")
        all_met = all_met and upload_met
    if args.link_rtt_ms > 0:
        print()
        link, link_met = link_rows(build, args.link_rounds, args.link_rtt_ms, args.link_wine)
        print_table(link)
        print(f"\nlong link: {args.link_rounds} runs each; round trips = (far - near) median / round trip; "
              f"the goal (Linux build) at most {LINK_GOAL_TRIPS}.")
        all_met = all_met and link_met in (True, None)
    for failure in failures:
        print(f"bench: FAILED RUN: {failure}")
    print("bench: every goal met" if all_met and not failures else "bench: some goals not met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
