#!/usr/bin/env python3
"""The demo's settings (settings/demo.json) pointed at a local stack.

    tools/demo_settings.py BASE_URL BROWSER [--debug]  > settings.json

BASE_URL is the local server (http://127.0.0.1:PORT): the game server, the
identity provider and graph, the push stand-in and the geolocation service.
BROWSER is the command that opens the sign-in page. Without --debug the
launcher downloads its packages, so the bucket's keys are made here for this
run: the output then holds a secret and belongs in a file only its user can
read.
"""
import json
import secrets
import string
import sys
from urllib.parse import urlsplit


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[2] != "--debug"):
        sys.exit(__doc__.strip().splitlines()[2].strip())
    base, browser, debug = argv[0], argv[1], len(argv) == 3
    settings = json.load(open("settings/demo.json"))
    settings.setdefault("regions", {}).setdefault("IL", {})["hostName"] = base
    settings.setdefault("social", {}).update(authorizeUrl=base + "/oauth/authorize", tokenUrl=base + "/oauth/token",
                                             graphBase=base + "/graph/", browserCommand=[browser])
    settings.setdefault("push", {})["host"] = base
    settings["geo"] = dict(url=base)  # the region is settled at every start
    if debug:
        settings.setdefault("app", {})["debug"] = True  # the build's scripts, nothing downloaded
    else:
        # The bucket is the host's first label: <bucket>.localhost resolves to loopback.
        port = urlsplit(base).port
        alphabet = string.ascii_uppercase + string.digits
        settings["storage"] = dict(endpoint=f"http://localhost:{port}", globalEndpoint=f"http://localhost:{port}",
                                   bucket="showgame-demo", region="eu-west-2",
                                   accessKeyId="".join(secrets.choice(alphabet) for _ in range(20)),
                                   secretAccessKey=secrets.token_urlsafe(30)[:40])
    print(json.dumps(settings, indent=2))


if __name__ == "__main__":
    main(sys.argv[1:])
