#!/usr/bin/python3
# The WebKit the page's tests drive, through WebKitWebDriver: a browser of
# their own on WebKitGTK, since MiniBrowser tells nothing of what a page
# raises under the driver.  Each view the driver asks for is a window of
# its own, at the tests' desktop size, on one profile
# (ROWSUMS_WEBKIT_PROFILE).  Into every document, before its scripts, it
# puts what reports an error the page did not catch and each console.error,
# as a line of JSON to ROWSUMS_WEBKIT_REPORTS; and a page may hand it a
# script (its "world") to run before the scripts of every later document in
# its view, as puppeteer's evaluateOnNewDocument does (tests/webkit.mjs).
import json
import os

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402

profile = os.environ["ROWSUMS_WEBKIT_PROFILE"]
reports = open(os.environ["ROWSUMS_WEBKIT_REPORTS"], "a", buffering=1)

data = WebKit2.WebsiteDataManager(
    base_data_directory=os.path.join(profile, "data"),
    base_cache_directory=os.path.join(profile, "cache"),
)
context = WebKit2.WebContext(website_data_manager=data)
context.set_automation_allowed(True)

REPORTS = """(() => {
    const report = (text) =>
        window.webkit.messageHandlers.report.postMessage(String(text));
    addEventListener('error', (e) => report(`uncaught: ${e.message}`));
    addEventListener('unhandledrejection', (e) =>
        report(`uncaught: ${e.reason?.message ?? e.reason}`));
    const error = console.error.bind(console);
    console.error = (...args) => {
        report(args.join(' '));
        error(...args);
    };
})();"""


def script(source):
    return WebKit2.UserScript(
        source,
        WebKit2.UserContentInjectedFrames.ALL_FRAMES,
        WebKit2.UserScriptInjectionTime.START,
        None,
        None,
    )


def reported(_, value):
    reports.write(json.dumps(value.to_string()) + "\n")


def world(content, value, reply):
    content.add_script(script(value.to_string()))
    reply.return_value(value)  # the page waits for it: kept before its next load
    return True


def view(_session):
    content = WebKit2.UserContentManager()
    content.register_script_message_handler("report")
    content.connect("script-message-received::report", reported)
    content.register_script_message_handler_with_reply("world", None)
    content.connect("script-message-with-reply-received::world", world)
    content.add_script(script(REPORTS))
    web = WebKit2.WebView(
        web_context=context,
        user_content_manager=content,
        is_controlled_by_automation=True,
    )
    window = Gtk.Window()
    window.set_default_size(1000, 800)
    window.add(web)
    web.connect("close", lambda _: window.destroy())
    window.show_all()
    return web


def started(_, session):
    info = WebKit2.ApplicationInfo()
    info.set_name("rowsums-webkit")
    info.set_version(
        WebKit2.get_major_version(),
        WebKit2.get_minor_version(),
        WebKit2.get_micro_version(),
    )
    session.set_application_info(info)
    session.connect("create-web-view", view)


context.connect("automation-started", started)
Gtk.main()
