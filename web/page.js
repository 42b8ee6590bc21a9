// rowsums in the page, as at a terminal in line mode: the page itself, put
// together.  It loads the program from its own block of base64, says in
// words why when it cannot, starts a run (and "Run it again"), and switches
// the page's language.  What is typed comes from the terminal
// (terminal.js), and goes to the run (session.js); what the program writes
// goes back to the terminal; the status (status.js) tells of a run's end
// and a large paste, the hint (hints.js) of what in the line is no number;
// the first prompt offers the page for offline use (offline.js).
import { offerOffline } from './offline.js';
import { give, interrupt, run, state } from './session.js';
import { cleared, handedOver, rehint, typed } from './hints.js';
import { retell, status, tell } from './status.js';
import * as terminal from './terminal.js';
import { meanings, pageWords, words } from './words.js';

const again = document.getElementById('again');
const language = document.getElementById('language');

// A paste of more lines than this is not read out line by line.
const SPOKEN_LINES = 10;

// What in the line rowsums will not read as a number is hinted at
// (hints.js) as soon as it is typed, and kept once handed over.
terminal.on('edited', typed);

// What is handed over is echoed first, then passed on to the run.
terminal.on('lines', (lines) => {
    const heard = lines.length <= SPOKEN_LINES;
    if (!heard) tell(['pasted', lines.length]);
    terminal.echo(lines.map((l) => `${l}\n`).join(''), { heard });
    handedOver(...lines);
    for (const l of lines) give(`${l}\n`);
});
terminal.on('end', (partial) => {
    terminal.echo(partial);
    handedOver(partial);
    give(partial || undefined);
});
terminal.on('interrupt', (line) => {
    terminal.echo(`${line}^C\n`);
    interrupt();
});

// A run afresh in an empty terminal, and its end told.
async function start(program) {
    terminal.start();
    tell();
    cleared();
    const code = await run(program, (text, kind) => {
        terminal.write(text, kind);
        offerOffline();
    });
    if (code === undefined) return; // run again before it ended
    const focused = terminal.stop();
    tell(code === null ? ['stopped'] : ['ended', code]);
    // The end in sight, what went wrong included, on the smallest phone:
    // the button above the terminal takes the focus where it stands.
    if (focused) again.focus({ preventScroll: true });
    status.scrollIntoView({ block: 'nearest' });
}

// Why the program cannot start: the word for it in words.js.
class Unstartable extends Error {}

// Bytes from base64: in one call where the browser has it (a sixth of the
// time atob and a loop take in Chromium, on every visit), else with atob
// and a plain loop (Uint8Array.from with a function takes several times as
// long again).
function decoded(base64) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(base64);
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
}

// The program, from the page's own block of base64.  First the smallest
// module there is, made and instantiated: a browser that refuses even that
// (or a policy, which one engine applies only when a module is
// instantiated, inside the run) will not run WebAssembly here, whatever the
// program.
async function load() {
    const smallest = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]);
    if (!(await WebAssembly.instantiate(smallest).then(Boolean, () => false)))
        throw new Unstartable('forbidden');
    try {
        return await WebAssembly.compile(
            decoded(document.getElementById('program').textContent),
        );
    } catch {
        throw new Unstartable('damaged');
    }
}

// The terminal and its buttons, which index.html hides until this runs.
const shown = (show) => {
    for (const id of ['controls', 'terminal'])
        document.getElementById(id).hidden = !show;
};

// Says why the page cannot start, where the empty terminal stood.
function cannotStart(word) {
    shown(false);
    tell([word]);
}

document.dispatchEvent(new Event('rowsums:ran')); // for boot.js
shown(true);

// The switch to the other language: at once, without a reload or a word to
// the run going on, and kept for the next visit where storage allows.  The
// key's exit statuses are words.js's, in the page's language.
const statuses = document.getElementById('statuses');
function showLanguage() {
    statuses.replaceChildren(
        ...Object.keys(meanings.en).map((code) =>
            Object.assign(document.createElement('li'), {
                textContent: pageWords().exit(Number(code)),
            }),
        ),
    );
    language.textContent = pageWords().switchTo;
    language.lang = pageWords() === words.fa ? 'en' : 'fa';
    terminal.relabel(state());
    retell();
    rehint();
}
language.addEventListener('click', () => {
    const next = document.documentElement.lang === 'fa' ? 'en' : 'fa';
    // boot.js puts the page in it, and keeps the choice.
    document.dispatchEvent(
        new CustomEvent('rowsums:language', { detail: next }),
    );
    showLanguage();
});
language.hidden = false;
showLanguage();

if (typeof WebAssembly !== 'object') {
    cannotStart('noWebAssembly');
} else {
    tell(['loading']);
    load().then(
        (program) => {
            again.disabled = false;
            again.addEventListener('click', () => start(program));
            start(program);
        },
        (e) => cannotStart(e instanceof Unstartable ? e.message : 'failed'),
    );
}
