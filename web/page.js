// rowsums in the page, as at a terminal in line mode: the page itself.  It
// loads the program from its own block of base64, says in words why when it
// cannot, starts a run (and "Run it again"), and switches the page's
// language.  What is typed goes to line.js, which hands it to the run
// (run.js); what the program writes is shown by log.js.
import { clear, label, relabelMarks } from './log.js';
import { editable, fresh } from './line.js';
import { run, running } from './run.js';
import { retell, tell } from './status.js';
import { pageWords, words } from './words.js';

const entry = document.getElementById('entry');
const again = document.getElementById('again');
const language = document.getElementById('language');

// A run afresh in an empty terminal, and its end told.
async function start(program) {
    clear();
    tell();
    fresh();
    const ending = await run(program);
    if (!ending) return; // run again before it ended
    const focused = document.activeElement === entry;
    editable(false);
    tell(...ending);
    if (focused) again.focus();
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

// The program, from the page's own block of base64.
async function load() {
    try {
        return await WebAssembly.compile(
            decoded(document.getElementById('program').textContent),
        );
    } catch {
        // The smallest module there is: if the browser refuses even that,
        // it is the browser that will not run WebAssembly here, not the
        // program.
        const forbidden = await WebAssembly.compile(
            new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]),
        ).then(
            () => false,
            () => true,
        );
        throw new Unstartable(forbidden ? 'forbidden' : 'damaged');
    }
}

// Says why the page cannot start, where the empty terminal stood.
function cannotStart(word) {
    document.documentElement.classList.add('unstartable');
    tell([word]);
}

window.rowsumsRan = true; // for boot.js

// The switch to the other language: at once, without a reload or a word to
// the run going on, and kept for the next visit where storage allows.
function showLanguage() {
    language.textContent = pageWords().switchTo;
    language.lang = pageWords() === words.fa ? 'en' : 'fa';
    label(running() ? 'input' : 'starting');
    relabelMarks();
    retell();
}
language.addEventListener('click', () => {
    const next = document.documentElement.lang === 'fa' ? 'en' : 'fa';
    window.rowsumsLanguage(next);
    try {
        localStorage.setItem('rowsums-language', next);
    } catch {
        // storage refused: the choice holds for this visit
    }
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
