#!/usr/bin/python3
# An accessibility client as a screen reader is one: a process of its own on
# the session's accessibility bus. It records the events of one browser's
# page and answers requests, one JSON line each way (stdin, stdout):
#   {"do": "controls"}          the page's controls: role, name, states
#   {"do": "region"}            the live region: its text and attributes
#   {"do": "press", "name": N}  the default action of the push button named N
#   {"do": "events"}            the events seen since the last request of them
import json
import sys

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib  # noqa: E402

TITLE = sys.argv[1]
EVENTS = [
    'object:text-changed:insert', 'object:text-changed:delete', 'object:children-changed',
    'object:state-changed:focused', 'object:state-changed:busy', 'object:announcement',
    'object:property-change:accessible-name',
]
seen = []


def safe(fn, default=None):
    try:
        return fn()
    except Exception:  # a node gone meanwhile
        return default


def attrs(obj):
    return safe(lambda: dict(obj.get_attributes() or {}), {}) or {}


def text_of(obj):
    t = safe(lambda: obj.get_text_iface())
    if t is None:
        return safe(lambda: obj.get_name(), '') or ''
    return safe(lambda: t.get_text(0, t.get_character_count()), '') or ''


def children_of(obj):
    return [safe(lambda i=i: obj.get_child_at_index(i)) for i in range(safe(obj.get_child_count, 0))]


# The text as a reader reads it: each embedded object (U+FFFC) by its own
# text; a container with no text of its own (WebKitGTK's) by its children's.
def expanded(obj, depth=0):
    text = text_of(obj)
    children = children_of(obj)
    if not text and children and depth <= 4:
        return ''.join(expanded(c, depth + 1) for c in children if c)
    if '\ufffc' not in text or depth > 4:
        return text
    out, k = [], 0
    for ch in text:
        if ch == '\ufffc' and k < len(children):
            out.append(expanded(children[k], depth + 1) if children[k] else '')
            k += 1
        else:
            out.append(ch)
    return ''.join(out)


def describe(obj):
    if obj is None:
        return None
    return {'role': safe(lambda: obj.get_role_name(), ''), 'name': safe(lambda: obj.get_name(), '') or ''}


def live(obj):
    a = attrs(obj)
    return a.get('container-live') or a.get('live')


def on_event(e):
    src = e.source
    entry = {'type': e.type, 'source': describe(src), 'detail1': e.detail1, 'detail2': e.detail2,
             'live': live(src)}
    data = e.any_data
    if isinstance(data, Atspi.Accessible):
        entry['child'] = dict(describe(data), text=expanded(data))
    elif isinstance(data, str):
        entry['text'] = data
    if entry['live']:
        entry['region'] = expanded(src)
    seen.append(entry)


listener = Atspi.EventListener.new(on_event)
for t in EVENTS:
    listener.register(t)


def walk(obj, depth=0):
    if obj is None or depth > 40:
        return
    yield obj
    for i in range(safe(obj.get_child_count, 0)):
        yield from walk(safe(lambda i=i: obj.get_child_at_index(i)), depth + 1)


def document():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = safe(lambda i=i: desktop.get_child_at_index(i))
        for obj in walk(app):
            if safe(lambda: obj.get_role_name()) == 'document web' and safe(obj.get_name) == TITLE:
                return obj
    return None


def states(obj):
    s = safe(obj.get_state_set)
    if s is None:
        return []
    return sorted(Atspi.StateType(v).value_nick for v in s.get_states())


def controls():
    doc = document()
    if doc is None:
        return {'error': 'no document web named ' + TITLE}
    out = []
    for obj in walk(doc):
        role = safe(lambda: obj.get_role_name(), '')
        if role in ('entry', 'push button', 'text', 'toggle button', 'password text'):
            out.append(dict(describe(obj), states=states(obj)))
        elif role == 'section' and 'multi line' in states(obj) and 'editable' in states(obj):
            out.append(dict(describe(obj), states=states(obj)))
    return {'controls': out}


def region():
    doc = document()
    if doc is None:
        return {'error': 'no document'}
    for obj in walk(doc):
        a = attrs(obj)
        if a.get('live') and not a.get('container-live') or (a.get('live') and obj.get_role_name() == 'status bar'):
            return {'role': obj.get_role_name(), 'text': expanded(obj), 'attributes': a,
                    'states': states(obj)}
    return {'error': 'no live region'}


def press(name):
    doc = document()
    for obj in walk(doc):
        if safe(lambda: obj.get_role_name()) == 'push button' and safe(obj.get_name) == name:
            act = obj.get_action_iface()
            return {'ok': bool(act and act.do_action(0)), 'action': act and act.get_action_name(0)}
    return {'error': 'no push button named ' + name}


def answer(line):
    req = json.loads(line)
    do = req.get('do')
    if do == 'controls':
        return controls()
    if do == 'region':
        return region()
    if do == 'press':
        return press(req['name'])
    if do == 'events':
        out = list(seen)
        seen.clear()
        return {'events': out}
    return {'error': 'unknown request ' + line}


def on_input(source, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    try:
        reply = answer(line)
    except Exception as e:  # the reply says so; the client goes on
        reply = {'error': repr(e)}
    sys.stdout.write(json.dumps(reply) + '\n')
    sys.stdout.flush()
    return True


loop = GLib.MainLoop()
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
sys.stdout.write(json.dumps({'ready': True}) + '\n')
sys.stdout.flush()
loop.run()
