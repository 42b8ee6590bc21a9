// The hint under the terminal, in the page's language: what in the line
// being typed, or in a line already handed over, rowsums will not read as
// part of a number, and what to do about it.  Each kind is a sentence of
// its own, added as it first comes and taken away when it is gone, so that
// a screen reader hears each once.  It is not the line's description as
// well: Chromium hands Orca the line again as a run ends, and Orca read the
// description with it, a second time.
import { hintKinds, kindsOf as kinds } from './characters.js';
import { pageWords } from './words.js';

const box = document.getElementById('hint');

// The kinds in the lines handed over this run, and in the line being typed.
let handed = new Set();
let inLine = [];

// Tells of the kinds there are now, and of no other.
function show() {
    const now = new Set([...handed, ...inLine]);
    for (const kind of hintKinds) {
        const told = box.querySelector(`[data-kind="${kind}"]`);
        if (now.has(kind) && !told) {
            const p = document.createElement('p');
            p.dataset.kind = kind;
            p.textContent = pageWords()[kind];
            box.append(p);
            p.scrollIntoView({ block: 'nearest' });
        } else if (!now.has(kind) && told) {
            told.remove();
        }
    }
}
// Shown once the line's events are over: Enter empties the line before it
// hands it over, and a kind that stays is not told twice.
let pending = null;
const showLater = () =>
    (pending ??= Promise.resolve().then(() => {
        pending = null;
        show();
    }));

// The line being typed now holds text.
export function typed(text) {
    inLine = kinds(text);
    showLater();
}

// Lines handed over to the run: their kinds are kept until the next run.
export function handedOver(...lines) {
    for (const l of lines) for (const k of kinds(l)) handed.add(k);
    showLater();
}

// A run starts: no hint.
export function cleared() {
    handed = new Set();
    inLine = [];
    show();
}

// Tells the same again, in the page's language now.
export function rehint() {
    for (const p of box.children) p.textContent = pageWords()[p.dataset.kind];
}
