#!/usr/bin/python3
"""tcfreq-web: a page in the browser for the coil: its answers as a form, the coil drawn as it is answered, solves
with their figures and pictures, sweeps and targets. Every figure, check and painting comes from tcfreq.

Serves on 127.0.0.1 (a free port unless --port) until Ctrl-C; with a FOLDER, its input.txt is loaded, and the page
saves into it when asked. Needs Python 3 with numpy and matplotlib (Debian: python3-numpy, python3-matplotlib).
"""

import argparse
import os
import signal
import sys

from tcfreq_tools import find_tcfreq, missing_module_message


def argument_parser():
    parser = argparse.ArgumentParser(
        prog="tcfreq-web",
        description="Serve a page for the coil in the browser: the answers as a form, the half cross-section drawn "
                    "as they are typed, solves (converged, modes or plain) with their figures, the field picture and "
                    "the builder's kit, a table of solves, sweeps and targets. Every figure comes from tcfreq; the "
                    "page works offline. The API is described in docs/web.md.")
    parser.add_argument("folder", nargs="?", metavar="FOLDER",
                        help="folder whose input.txt the page loads, and saves into when asked")
    parser.add_argument("--port", type=int, default=0, metavar="N",
                        help="port to listen on (default: a free one)")
    parser.add_argument("--host", default="127.0.0.1", metavar="ADDRESS",
                        help="address to listen on (default: 127.0.0.1, this machine only)")
    parser.add_argument("--grid-limit", type=int, default=3000, metavar="N",
                        help="the largest grid size the page may solve or draw (default: 3000)")
    parser.add_argument("--jobs", type=int, default=2, metavar="N",
                        help="solves run side by side, the others wait in a queue (default: 2)")
    parser.add_argument("--time-limit", type=float, default=600, metavar="SECONDS",
                        help="a solve running longer is ended (default: 600)")
    parser.add_argument("--verbose", action="store_true", help="log every request on standard error")
    return parser


def main(argv=None):
    parser = argument_parser()
    args = parser.parse_args(argv)
    if not 0 <= args.port <= 65535:
        parser.error(f"--port {args.port}: a port from 1 to 65535 (0 for a free one)")
    if not 100 <= args.grid_limit <= 100000:
        parser.error(f"--grid-limit {args.grid_limit}: from 100 to 100000")
    if not 1 <= args.jobs <= 64:
        parser.error(f"--jobs {args.jobs}: from 1 to 64")
    if not args.time_limit > 0:
        parser.error("--time-limit: a number of seconds above 0")
    if args.folder and not os.path.isdir(args.folder):
        parser.error(f"{args.folder}: no such folder")
    message = missing_module_message("tcfreq-web")
    if message:
        print(message, file=sys.stderr)
        return 1
    from tcfreq_tools.web_answers import ProgramFailure
    from tcfreq_tools.web_server import Server, Service
    try:
        tcfreq = find_tcfreq(sys.argv[0])
        design = os.environ.get("TCFREQ_DESIGN") or os.path.join(os.path.dirname(os.path.realpath(sys.argv[0])),
                                                                 "tcfreq-design")
        service = Service(tcfreq, design, os.path.abspath(args.folder) if args.folder else None, args.grid_limit,
                          args.jobs, args.time_limit)
    except (FileNotFoundError, ProgramFailure) as e:
        print(f"tcfreq-web: {e}", file=sys.stderr)
        return 1
    try:
        server = Server((args.host, args.port), service, args.verbose)
    except OSError as e:
        service.close()
        print(f"tcfreq-web: cannot listen on {args.host} port {args.port}: {e.strerror}", file=sys.stderr)
        return 1
    host, port = server.server_address[:2]
    shown = f"[{host}]" if ":" in host else host
    if args.host not in ("127.0.0.1", "localhost", "::1"):
        print(f"tcfreq-web: note: listening on {args.host}, not only this machine: anyone who reaches it can "
              "use the page and run solves", file=sys.stderr)
    print(f"tcfreq-web: open http://{shown}:{port}/ in a browser (Ctrl-C ends it)", flush=True)

    def stop(signum, frame):
        raise KeyboardInterrupt

    # Ended by a signal as by Ctrl-C: its solves are stopped and its folders removed.
    signal.signal(signal.SIGTERM, stop)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
        service.close()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)
