// The log: what the program wrote and what was handed to it, as text nodes
// only, each piece the program writes between two reads in an element of
// its own, so that a screen reader hears each piece once; and how each
// character is shown there and in the line being typed, never obeyed.  The
// line being typed (line.js) stands at the end of the log's last block.
import { pageWords } from './words.js';

const terminal = document.getElementById('terminal');
const log = document.getElementById('log');
const entry = document.getElementById('entry');

// Characters are shown, never obeyed, by one rule for the log and the line
// being typed.  C0 and DEL in caret notation (^[ for ESC), C1 as M- and the
// caret form of the C0 it mirrors, as a terminal echoes them; line ends and
// tabs are themselves.  As its code, <U+202E>, whatever else draws nothing,
// turns text around or passes for a space, by Unicode's own properties:
// every White_Space character but the space, tab and line end, every
// Default_Ignorable_Code_Point, the format characters (Cf) but the few that
// draw a sign (the Arabic number signs and end of ayah, the Syriac
// abbreviation mark, the Kaithi number signs), and the blank braille
// pattern.
export const unseen =
    // eslint-disable-next-line no-control-regex -- they are what it finds
    /[\0-\x08\v-\x1f\x7f-\x9f]|(?![ \t\n\u0600-\u0605\u06dd\u070f\u0890\u0891\u08e2\u{110bd}\u{110cd}])[\p{White_Space}\p{Default_Ignorable_Code_Point}\p{Cf}\u2800]/gu;

// How one such character is shown.
export function notation(c) {
    const code = c.codePointAt(0);
    if (code < 0x20 || code === 0x7f)
        return '^' + String.fromCharCode(code ^ 0x40);
    if (code < 0xa0) return 'M-^' + String.fromCharCode((code - 0x80) ^ 0x40);
    return `<U+${code.toString(16).toUpperCase().padStart(4, '0')}>`;
}

// text as it is shown: its characters as text, and each one the rule finds
// as an element that codeOf makes of it, which keeps the order it was
// typed in whatever surrounds it (page.css isolates .code).
export function inPieces(text, codeOf) {
    const nodes = [];
    let last = 0;
    for (const m of text.matchAll(unseen)) {
        if (m.index > last) nodes.push(text.slice(last, m.index));
        nodes.push(codeOf(m[0]));
        last = m.index + m[0].length;
    }
    if (last < text.length) nodes.push(text.slice(last));
    return nodes;
}

// A character as the log shows it: its code.
function shownCode(c) {
    const piece = document.createElement('span');
    piece.className = 'code';
    piece.textContent = notation(c);
    return piece;
}

// A line end as the log shows it: itself on the screen and in the text, and
// to a screen reader the space the style draws before it.  A speech engine
// is handed each utterance whole, and speech-dispatcher's output modules
// read one of several lines again from its second line when it comes after
// a longer one: a block of the log is one line to them.
function lineEnd() {
    const end = document.createElement('span');
    end.className = 'eol';
    const hidden = document.createElement('span');
    hidden.setAttribute('aria-hidden', 'true');
    hidden.textContent = '\n';
    end.append(hidden);
    return end;
}

// text as the log shows it.
const shownText = (text) =>
    text
        .split('\n')
        .flatMap((part, k) => [
            ...(k ? [lineEnd()] : []),
            ...inPieces(part, shownCode),
        ]);

let line = ''; // what the last line of the terminal shows so far

// The field is labelled by the prompt it answers, the last line shown, in
// the program's words; or else, by the page's words for it, which stand
// outside the terminal and so in the page's language (never as a lang of
// the field's own, which holds what is typed for the program).
const words = document.getElementById('entry-words');
export function label(word = 'input') {
    if (line.trim()) {
        entry.setAttribute('aria-label', line.trim());
        entry.removeAttribute('aria-labelledby');
    } else {
        words.textContent = pageWords()[word];
        entry.setAttribute('aria-labelledby', 'entry-words');
        entry.removeAttribute('aria-label');
    }
}

// Standard error is told by more than its colour: a mark before its block,
// which a screen reader speaks as a word.  The mark is empty, its sign and
// word drawn by the style, so that it is neither in the text the program
// printed nor in what is copied; it carries the page's language, not the
// terminal's, and takes the new one when the page switches.
function mark() {
    const m = document.createElement('span');
    m.className = 'mark';
    m.lang = document.documentElement.lang;
    return m;
}
export function relabelMarks() {
    for (const m of log.querySelectorAll('.mark'))
        m.lang = document.documentElement.lang;
}

// What moves the line being typed to the end of a block that starts: set
// by line.js, which keeps its focus and caret.
let follow = null;
export const whenBlockStarts = (move) => {
    follow = move;
};

// Shows text at the end of the terminal, in an element of its own of the
// given kind (stdout, stderr or typed), or one no screen reader is told of
// (heard false: its line ends need no hiding).  Output that starts a line
// starts a block of its own, and the field moves to its end; what
// continues a line joins the block that line is in, before the field.
// Nothing shown before changes, so that a screen reader is told of each
// piece once.
export function show(text, kind, heard = true) {
    if (!text) return;
    const piece = document.createElement('span');
    piece.className = kind;
    if (heard) {
        piece.append(...shownText(text));
    } else {
        piece.setAttribute('aria-hidden', 'true');
        piece.append(...inPieces(text, shownCode));
    }
    if (!log.lastElementChild || line === '') {
        // Made whole before it is shown: one addition to the log.
        const block = document.createElement('div');
        if (kind === 'stderr') {
            block.className = 'stderr';
            block.append(mark());
        }
        block.append(piece);
        log.append(block);
        follow(block);
    } else {
        entry.before(piece);
    }
    const at = text.lastIndexOf('\n');
    line = at < 0 ? line + text : text.slice(at + 1);
    label();
}

// An empty log, for a run that starts afresh, the field after it.
export function clear() {
    terminal.append(entry);
    log.textContent = '';
    line = '';
    label();
}
