// The status line under the terminal, in the page's language: what the page
// says of a run's end, a large paste or a start that
// failed.  What it says is kept as its parts, so that a switch of language
// says the same again in the other.
import { pageWords } from './words.js';

export const status = document.getElementById('status');

let told = [];

// Says parts, each [word, ...what it tells], in the page's words.
export function tell(...parts) {
    told = parts;
    status.textContent = parts
        .map(([word, ...args]) => {
            const sentence = pageWords()[word];
            return typeof sentence === 'function'
                ? sentence(...args)
                : sentence;
        })
        .join(' ');
}

// Says again what was last told, in the page's language now.
export const retell = () => tell(...told);
