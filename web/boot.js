// Starts the page's module, and says so in plain words when it cannot: a
// module that fails to load (missing, or served as something other than
// JavaScript) cannot report itself, and the page's policy allows no inline
// script to watch it.
const status = document.getElementById('status');
status.textContent = 'rowsums is loading.';
import('./page.js').catch(() => {
    status.textContent =
        'rowsums could not start: its script did not load. Reload the page; ' +
        'if that does not help, the site is missing page.js or wasi.js, or ' +
        'serves them as something other than JavaScript.';
});
