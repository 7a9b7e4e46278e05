#!/usr/bin/python3
"""How long LibreOffice Writer takes to open a document the way a clerk opens it: in a window,
on the X display of $DISPLAY, with a fresh profile. Used by bench_rtf.

For each file it prints one line
    OPEN<tab>name<tab>shown seconds<tab>laid-out seconds<tab>pages
where "shown" is the load until the first page is laid out in the window, and "laid out" the
time until every page is (jumping to the last page forces it). With --floor, the first file is
also saved once in Writer's own format (.odt, not timed) and opened the same way as "floor".

Usage: writer_open.py [--floor] FILE...   (needs python3-uno and a running X server)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno


def connect(pipe, process):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.time() + 120
    while True:
        try:
            ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            return ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        except Exception:
            if process.poll() is not None or time.time() > deadline:
                raise SystemExit("LibreOffice did not start")
            time.sleep(0.1)


def hidden():
    prop = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
    prop.Name, prop.Value = "Hidden", True
    return (prop,)


def open_timed(desktop, path):
    start = time.time()
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, ())
    if doc is None:  # e.g. a lock file left by an office that still has it open
        raise SystemExit("Writer could not open " + path)
    cursor = doc.getCurrentController().getViewCursor()
    cursor.getPage()  # the first page, laid out for the window
    shown = time.time() - start
    cursor.jumpToLastPage()
    pages = doc.getCurrentController().PageCount
    laid_out = time.time() - start
    doc.close(True)
    return shown, laid_out, pages


def main():
    args = sys.argv[1:]
    floor = "--floor" in args
    files = [os.path.abspath(a) for a in args if not a.startswith("--")]
    if not files or not os.environ.get("DISPLAY"):
        raise SystemExit(__doc__)
    scratch = tempfile.mkdtemp(prefix="writer-open-")
    pipe = "tessaly_bench_%d" % os.getpid()
    process = subprocess.Popen(
        ["soffice", "-env:UserInstallation=" + uno.systemPathToFileUrl(scratch + "/profile"),
         "--norestore", "--nologo", "--nodefault", "--accept=pipe,name=%s;urp;" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        desktop = connect(pipe, process)
        # The first window of a fresh profile costs seconds that no later document pays.
        desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, ()).close(True)
        runs = [(os.path.basename(f), f) for f in files]
        if floor:
            odt = os.path.join(scratch, "floor.odt")
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(files[0]), "_blank", 0,
                                               hidden())
            doc.storeToURL(uno.systemPathToFileUrl(odt), ())
            doc.close(True)
            runs.append(("floor", odt))
        for name, path in runs:
            shown, laid_out, pages = open_timed(desktop, path)
            print("OPEN\t%s\t%.1f\t%.1f\t%d" % (name, shown, laid_out, pages), flush=True)
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes down with the office
        process.wait(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
