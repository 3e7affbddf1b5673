"""The browser benchmarks' shared set-up: the browser tests' fixture for the
build's host and modules, a browser on it, and their removal after."""
import argparse
import os
import shutil
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "browser"))
import browser_test as bt  # noqa: E402


def fixture_args(browser, build, work):
    """The browser tests' arguments, as their command line gives them (no
    installed package: the build's host and modules), the fixtures' folders
    under BUILD/WORK; sets the extension's id as that command line does."""
    build = os.path.abspath(build)
    bt.CHROMIUM_ID = bt.build_chromium_id(build)
    return argparse.Namespace(browser=browser, host="linux", source=root, build=build,
                              work=os.path.join(build, work), installed=None,
                              extension_zip=None, system_extension=False, screenshots=None)


def start(fx, extension):
    """The fixture's browser, started with the extension folder EXTENSION."""
    return (bt.Chromium if fx.args.browser == "chromium" else bt.Firefox)(fx, extension)


def close(fx, browser):
    """Ends BROWSER (None when it never started) and removes the fixture."""
    if browser:
        browser.close()
    fx.close()
    shutil.rmtree(fx.dir, ignore_errors=True)
