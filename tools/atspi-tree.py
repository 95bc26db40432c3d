#!/usr/bin/python3
# What a screen reader finds in the running discario, read from the AT-SPI bus
# (needs python3-pyatspi):
#   atspi-tree.py tree           every showing object: role, name, states, actions
#   atspi-tree.py focus          the objects that say they have the focus
#   atspi-tree.py press NAME     presses the push button NAME through its action
#   atspi-tree.py events SECONDS prints the focus, selection, tick and caret
#                                events the program sends, for that long
# Lists show their first three items only.
import sys, pyatspi
mode = sys.argv[1] if len(sys.argv) > 1 else "tree"
desk = pyatspi.Registry.getDesktop(0)
app = None
for a in desk:
    if a is not None and a.name and "discario" in a.name.lower():
        app = a
if app is None:
    print("no app; apps:", [a.name for a in desk if a is not None]); sys.exit(1)

def states(o):
    s = o.getState()
    names = []
    for st in (pyatspi.STATE_FOCUSED, pyatspi.STATE_SELECTED, pyatspi.STATE_FOCUSABLE, pyatspi.STATE_SHOWING):
        if s.contains(st): names.append(str(st).replace("STATE_", "").lower())
    return ",".join(names)

def actions(o):
    try:
        a = o.queryAction()
        return [a.getName(i) for i in range(a.nActions)]
    except NotImplementedError:
        return []

def walk(o, depth, out, limit=400):
    if o is None or len(out) > limit: return
    showing = o.getState().contains(pyatspi.STATE_SHOWING)
    if not showing and depth > 1: return
    out.append("%s%s %r [%s] %s" % ("  " * depth, o.getRoleName(), o.name, states(o), actions(o)))
    n = o.childCount
    if o.getRoleName() in ("list", "list box") and n > 4:
        for i in range(3): walk(o.getChildAtIndex(i), depth + 1, out)
        out.append("%s... %d items" % ("  " * (depth + 1), n)); return
    for i in range(n): walk(o.getChildAtIndex(i), depth + 1, out)

if mode == "tree":
    out = []
    for w in app: walk(w, 0, out)
    print("\n".join(out))
elif mode == "focus":
    found = []
    def f(o, d=0):
        if o is None or d > 12: return
        if o.getState().contains(pyatspi.STATE_FOCUSED): found.append(o)
        if not o.getState().contains(pyatspi.STATE_SHOWING) and d > 1: return
        for i in range(o.childCount): f(o.getChildAtIndex(i), d + 1)
    for w in app: f(w)
    for o in found:
        p = o.parent
        print("focused:", o.getRoleName(), repr(o.name), "in", p.getRoleName() if p else None, repr(p.name) if p else None)
elif mode == "press":
    # press the named push button: argv[2]
    def f(o, d=0):
        if o is None or d > 12: return None
        if o.getRoleName() == "push button" and o.name == sys.argv[2]: return o
        for i in range(o.childCount):
            r = f(o.getChildAtIndex(i), d + 1)
            if r: return r
    for w in app:
        b = f(w)
        if b:
            a = b.queryAction(); a.doAction(0); print("pressed", b.name); break
elif mode == "events":
    # What a screen reader hears of: where the focus goes (the last focus
    # event is what it speaks), and selections, ticks and caret moves there.
    import threading
    def heard(e):
        try:
            if e.source.getApplication() != app: return
            st = e.source.getState()
            print("%s %s %r detail=%s%s%s" % (e.type, e.source.getRoleName(), e.source.name, e.detail1,
                  " selected" if st.contains(pyatspi.STATE_SELECTED) else "",
                  " checked" if st.contains(pyatspi.STATE_CHECKED) else ""), flush=True)
        except Exception as ex:
            print("(gone)", ex, flush=True)
    for kind in ("focus:", "object:state-changed:selected", "object:state-changed:checked",
                 "object:text-caret-moved"):
        pyatspi.Registry.registerEventListener(heard, kind)
    threading.Timer(float(sys.argv[2]), pyatspi.Registry.stop).start()
    pyatspi.Registry.start()
