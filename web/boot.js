// Says so in plain words when the page's module never ran: a browser
// without module scripts, or one that could not read this one.  The module
// runs before the document is loaded, and says so (rowsumsRan); from then
// on it speaks for itself.
document.addEventListener('DOMContentLoaded', () => {
    if (window.rowsumsRan) return;
    document.getElementById('status').textContent =
        'rowsums could not start: this browser did not run its script. ' +
        'Try it in a current Chrome, Edge, Firefox or Safari.';
});
