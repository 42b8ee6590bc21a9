// The terminal: what the program wrote and what was handed to it (the
// log), and the line being typed; this module alone draws them and takes
// what is typed.  The log holds text nodes only, each piece the program
// writes between two reads in an element of its own, so that a screen
// reader hears each piece once; every character is shown by one rule,
// never obeyed.  The line is an editable span at the end of the log's last
// block, right after the prompt it answers, so that it wraps with the
// terminal's text and edits, pastes and talks to soft keyboards and screen
// readers as the browser's own text does.  Every key, paste and input
// method's text comes to it first: Enter hands the line and its line end
// over ('lines'), and that line stays on the screen as it was typed;
// Ctrl-D (or "End input") hands over a partial line or, on an empty line,
// ends the input ('end'); Ctrl-C with nothing selected stops the run
// ('interrupt').
import { inPieces, notation, unseen } from './characters.js';
import { pageWords } from './words.js';

const terminal = document.getElementById('terminal');
const log = document.getElementById('log');
const entry = document.getElementById('entry');
const end = document.getElementById('end');

// What is told of what is typed: on(event, fn) for 'lines' (the lines
// handed over, each without its line end), 'end' (a partial line, or ''
// for the end of the input), 'interrupt', and 'edited' (the line's text,
// whenever it changed).
const listeners = { lines: [], end: [], interrupt: [], edited: [] };
export const on = (event, fn) => listeners[event].push(fn);
const emit = (event, ...args) => {
    for (const fn of listeners[event]) fn(...args);
};

// Lines typed, handed over.  Each of the three ways to hand over what is
// typed (Enter or a line end, 'lines'; Ctrl-D or "End input", 'end';
// Ctrl-C, 'interrupt') empties the line and then tells the page what was
// in it, which draws its echo (echo()) before it passes anything on to
// the run: so what was typed is drawn, and heard, before what the program
// writes next.
const submit = (lines) => emit('lines', lines);

// What was typed and handed over, echoed into the log; read out as it
// comes, unless heard is false (a large paste, which the status tells of).
export function echo(text, { heard = true } = {}) {
    show(text, 'typed', heard);
}

// Characters are shown, never obeyed, by one rule for the log and the line
// being typed (characters.js).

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
    const eol = document.createElement('span');
    eol.className = 'eol';
    const hidden = document.createElement('span');
    hidden.setAttribute('aria-hidden', 'true');
    hidden.textContent = '\n';
    eol.append(hidden);
    return eol;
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
function label(word = 'input') {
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
// terminal's, and takes the new one when the page switches.  A browser
// whose style gives a sign no word (Safari 16) is told the word as the
// mark's name, the mark an image.
const spokenByStyle = CSS.supports('content', "'!' / 'error:'");
function mark() {
    const m = document.createElement('span');
    m.className = 'mark';
    if (!spokenByStyle) m.setAttribute('role', 'img');
    named(m);
    return m;
}
function named(m) {
    m.lang = document.documentElement.lang;
    if (!spokenByStyle) m.setAttribute('aria-label', pageWords().error);
}
function relabelMarks() {
    for (const m of log.querySelectorAll('.mark')) named(m);
}

// Shows text at the end of the terminal, in an element of its own of the
// given kind (stdout, stderr or typed), or one no screen reader is told of
// (heard false: its line ends need no hiding).  Output that starts a line
// starts a block of its own, and the field moves to its end; what
// continues a line joins the block that line is in, before the field.
// Nothing shown before changes, so that a screen reader is told of each
// piece once.
function show(text, kind, heard = true) {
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
function clear() {
    terminal.append(entry);
    log.textContent = '';
    line = '';
    label();
}

// The line is text, and for each character the rule above shows as its
// code, a piece of notation that edits as one character: a
// span that cannot be edited into, and carries the character it stands
// for.  So the line shows, as it is typed, what the program will get, and
// nothing in it can turn the rest around.
function codePiece(c) {
    const piece = document.createElement('span');
    piece.className = 'code';
    piece.contentEditable = 'false';
    piece.dataset.char = c;
    piece.textContent = notation(c);
    return piece;
}

// The text a node of the line stands for.
const real = (node) =>
    node.nodeType === Node.TEXT_NODE
        ? node.data
        : (node.dataset?.char ?? node.textContent);

// The line's text, what the program would get.
const typedText = () => [...entry.childNodes].map(real).join('');

// Where in the line's text a point of the page (node, offset) is: a point
// inside a piece of notation counts as after it.
function offsetOf(node, at) {
    const nodes = [...entry.childNodes];
    let child = node;
    if (node === entry) child = nodes[at];
    else while (child && child.parentNode !== entry) child = child.parentNode;
    let sum = 0;
    for (const n of nodes) {
        if (n === child) {
            if (node === entry) return sum;
            if (n.nodeType === Node.TEXT_NODE) return sum + at;
            return sum + real(n).length;
        }
        sum += real(n).length;
    }
    return sum;
}

// The point of the page at an offset of the line's text, never inside a
// piece of notation.
function pointAt(offset) {
    let rest = offset;
    const nodes = [...entry.childNodes];
    for (const [i, n] of nodes.entries()) {
        const length = real(n).length;
        if (n.nodeType === Node.TEXT_NODE) {
            if (rest <= length) return [n, rest];
        } else if (rest <= 0) {
            return [entry, i];
        }
        rest -= length;
    }
    return [entry, nodes.length];
}

// The field's text, and where its selection starts and ends in it.
function field() {
    const text = typedText();
    const selection = window.getSelection();
    if (!selection.rangeCount || !entry.contains(selection.anchorNode))
        return { text, start: text.length, end: text.length };
    const range = selection.getRangeAt(0);
    return {
        text,
        start: offsetOf(range.startContainer, range.startOffset),
        end: offsetOf(range.endContainer, range.endOffset),
    };
}

// The caret's line in sight, in the terminal and the page.
function inSight() {
    const selection = window.getSelection();
    const box = selection.rangeCount
        ? selection.getRangeAt(0).getBoundingClientRect()
        : null;
    if (!box || (!box.top && !box.bottom)) {
        entry.scrollIntoView({ block: 'nearest' });
        return;
    }
    if (box.bottom > window.innerHeight)
        window.scrollBy(0, Math.ceil(box.bottom - window.innerHeight));
    else if (box.top < 0) window.scrollBy(0, Math.floor(box.top));
}

// Selects the field's text from one place to another, where it has the focus.
function place(from, to = from) {
    if (document.activeElement !== entry) return;
    entry.normalize();
    window.getSelection().setBaseAndExtent(...pointAt(from), ...pointAt(to));
    // Once the page is laid out anew, not in the middle of a paste.
    requestAnimationFrame(inSight);
}

// The line as text nodes and pieces of notation.
const rendered = (text) => inPieces(text, codePiece);

// Sets the field's text, with the caret at the given place.
function fill(text, caret = text.length) {
    entry.replaceChildren(...rendered(text));
    place(caret);
    emit('edited', text);
}

// The field keeps its caret when the focus leaves it and comes back from
// elsewhere (a tap on the terminal, Tab, a copy from another field), as a
// text field does; a click in it puts the caret where it clicked.  Where
// the caret is, is noted as it moves, and again as the focus leaves
// (blur) where the selection is still in the line: by then a click
// elsewhere has taken it along in Firefox and WebKit, while in Chromium
// the last move may not have been told yet.
let caret = null;
function noteCaret() {
    const { start: from, end: to } = field();
    caret = [from, to];
}
entry.addEventListener('blur', () => {
    if (entry.contains(window.getSelection().anchorNode)) noteCaret();
});
entry.addEventListener('pointerdown', () => {
    caret = null;
});
entry.addEventListener('focus', () => {
    if (caret) place(...caret);
});

// A caret inside a piece of notation's own text (where Firefox's End puts
// it, at the line's end) is put after the piece: what is typed there would
// not show, and the line would hand over nothing.
document.addEventListener('selectionchange', () => {
    const selection = window.getSelection();
    const at = selection.anchorNode;
    if (document.activeElement !== entry || !entry.contains(at)) return;
    noteCaret();
    if (!selection.isCollapsed || at === entry) return;
    const piece = (at.nodeType === Node.TEXT_NODE ? at.parentNode : at).closest(
        '.code',
    );
    if (piece && entry.contains(piece)) place(caret[0]);
});

// Puts the caret back in the line where the selection went elsewhere.
function caretBack() {
    if (!entry.contains(window.getSelection().anchorNode))
        place(...(caret || [typedText().length]));
}

// Gives the line the focus, and a caret even where it had the focus already.
function focusLine() {
    entry.focus();
    caretBack();
}

// What is typed, handed over: a partial line as it stands, or on an empty
// line the end of the input.
function handOver() {
    const partial = typedText();
    fill('');
    emit('end', partial);
}

// Ctrl-C and Ctrl-D by the key's letter where the layout has Latin letters,
// else by its place (a Persian or Russian layout), and never in the middle
// of a composition.
function control(e) {
    if (!e.ctrlKey || e.altKey || e.metaKey || e.shiftKey) return null;
    if (e.isComposing || e.keyCode === 229) return null;
    if (/^[a-z]$/i.test(e.key)) return e.key.toLowerCase();
    return { KeyC: 'c', KeyD: 'd' }[e.code] || null;
}

entry.addEventListener('keydown', (e) => {
    // Typing goes into the line even when the selection went elsewhere;
    // a shortcut (a copy) leaves it where it is.
    if (!e.ctrlKey && !e.metaKey && !e.altKey) caretBack();
    const key = control(e);
    if (key === 'd') {
        e.preventDefault();
        handOver();
    } else if (key === 'c' && !String(window.getSelection())) {
        e.preventDefault();
        const typed = typedText();
        fill('');
        emit('interrupt', typed);
    }
});

// Pasted or dropped text comes in as plain text, and a line end in it hands
// over the line it ends: what follows the last line end stays in the field,
// with what stood after the selection; tabs stay whitespace.
function insert(text) {
    const { text: now, start: from, end: to } = field();
    const lines = (now.slice(0, from) + text).split(/\r\n|\r|\n/);
    const rest = lines.pop();
    if (lines.length) submit(lines);
    fill(rest + now.slice(to), rest.length);
}

// Enter hands over the whole line, wherever the caret is; in the middle of
// a composition, once the composition has ended, so that what is handed
// over is what the input method committed, never half of it.
let composing = false; // as the composition events say, which some keys do not
let enterAfterComposition = false;
function enter() {
    const typed = typedText();
    fill('');
    submit([typed]);
}

// The character before or after the caret, where it is one the line shows
// as its code: removed whole, by one Backspace or Delete.
function codeBeside(backward) {
    const { text, start: from, end: to } = field();
    if (from !== to) return null;
    const near = backward ? text.slice(0, from) : text.slice(from);
    const all = [...near.matchAll(unseen)];
    const m = backward ? all[all.length - 1] : all[0];
    if (
        !m ||
        (backward ? m.index + m[0].length !== near.length : m.index !== 0)
    )
        return null;
    return backward
        ? { text, from: from - m[0].length, to: from }
        : { text, from, to: from + m[0].length };
}

entry.addEventListener('beforeinput', (e) => {
    const text = e.data ?? e.dataTransfer?.getData('text/plain') ?? '';
    if (
        e.inputType === 'insertParagraph' ||
        e.inputType === 'insertLineBreak'
    ) {
        e.preventDefault();
        if (e.isComposing || composing) enterAfterComposition = true;
        else enter();
    } else if (e.inputType.startsWith('format')) {
        e.preventDefault();
    } else if (
        e.inputType === 'deleteContentBackward' ||
        e.inputType === 'deleteContentForward'
    ) {
        const at = codeBeside(e.inputType === 'deleteContentBackward');
        if (!at) return;
        e.preventDefault();
        fill(at.text.slice(0, at.from) + at.text.slice(at.to), at.from);
    } else if (/[\r\n]/.test(text) && e.cancelable) {
        // Typed, dictated, replaced, dropped or pasted: a line end hands
        // over the line it ends.
        e.preventDefault();
        insert(text);
    }
});

// Whatever else the browser put into the line (an input method's text, a
// line end that came another way) is shown by the rule at once, and a line
// end in it hands over the line it ends, as a paste does.
const plain = (n) =>
    n.nodeType === Node.TEXT_NODE
        ? !/[\r\n]/.test(n.data) && !n.data.match(unseen)
        : n.classList?.contains('code');
function tidy(inserted) {
    if ([...entry.childNodes].every(plain)) return;
    let { text, start: from } = field();
    // The line held no line end before this input, so one more than it
    // brought is the browser's own, put after a last line end to draw the
    // empty line after it (Chromium's): not a line of the user's.
    const ends = (t) => (t.match(/\r\n|\r|\n/g) || []).length;
    if (typeof inserted === 'string' && ends(text) > ends(inserted)) {
        const placeholder = text.lastIndexOf('\n');
        text = text.slice(0, placeholder) + text.slice(placeholder + 1);
        if (from > placeholder) from--;
    }
    const lines = text.split(/\r\n|\r|\n/);
    const rest = lines.pop();
    if (lines.length) submit(lines);
    fill(rest, Math.max(0, from - (text.length - rest.length)));
}
entry.addEventListener('input', (e) => {
    if (!e.isComposing && !composing) tidy(e.data);
    emit('edited', typedText());
});
entry.addEventListener('compositionstart', () => {
    composing = true;
});
entry.addEventListener('compositionend', () => {
    composing = false;
    // After the input the composition's end brings, where it brings one.
    setTimeout(() => {
        tidy();
        if (enterAfterComposition) {
            enterAfterComposition = false;
            enter();
        }
    });
});

// A copy or a cut of the line gives the characters it holds, not their
// notation.
for (const kind of ['copy', 'cut'])
    entry.addEventListener(kind, (e) => {
        const { text, start: from, end: to } = field();
        if (from === to || !e.clipboardData) return;
        e.preventDefault();
        e.clipboardData.setData('text/plain', text.slice(from, to));
        if (kind === 'cut') fill(text.slice(0, from) + text.slice(to), from);
    });

entry.addEventListener('paste', (e) => {
    if (!e.clipboardData) return;
    e.preventDefault();
    insert(e.clipboardData.getData('text/plain'));
});

// A tap or click on the terminal is a tap on the line, unless it selected
// text to copy.
terminal.addEventListener('click', () => {
    if (!String(window.getSelection()) && entry.isContentEditable) focusLine();
});

end.addEventListener('click', () => {
    if (entry.isContentEditable) {
        handOver();
        focusLine();
    }
});

// Whether the line takes what is typed: while a run goes on.
function editable(yes) {
    entry.contentEditable = yes ? 'plaintext-only' : 'false';
    entry.setAttribute('aria-disabled', String(!yes));
    entry.hidden = !yes;
    end.disabled = !yes;
}

// Output that starts a line starts a block of the log, and the line moves
// to its end, keeping its focus.
function follow(block) {
    const focused = document.activeElement === entry;
    block.append(entry);
    if (focused) focusLine();
}

// An empty line for a run that starts, with the focus.
function fresh() {
    fill('');
    caret = null;
    editable(true);
    entry.focus();
}

// What the program wrote to a stream (stdout or stderr), shown.
export const write = (text, kind) => show(text, kind);

// A run that starts: an empty log, and an empty line with the focus.
export function start() {
    clear();
    fresh();
}

// A run that ended: the line takes nothing more.  Whether the line had the
// focus.
export function stop() {
    const focused = document.activeElement === entry;
    editable(false);
    return focused;
}

// The page's language changed: the line's name, where no prompt names it,
// by the session's state (session.js), and standard error's marks, in its
// words.
export function relabel(state) {
    label({ running: 'input', ended: 'over' }[state] ?? 'starting');
    relabelMarks();
}
