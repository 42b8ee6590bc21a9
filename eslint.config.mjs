// eslint's recommended rules, and no name that hides another.
import js from '@eslint/js';
import globals from 'globals';

export default [
    js.configs.recommended,
    {
        files: ['web/**/*.js'],
        languageOptions: { globals: globals.browser },
    },
    {
        files: ['web/sw.js'],
        languageOptions: { globals: globals.serviceworker },
    },
    {
        files: ['bundle/**/*.mjs'],
        languageOptions: { globals: globals.node },
    },
    {
        files: ['tests/**/*.mjs', 'bench/**/*.mjs'],
        languageOptions: { globals: { ...globals.node, ...globals.browser } },
    },
    { rules: { 'no-shadow': 'error' } },
];
