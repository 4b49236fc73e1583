// Keeps a library with no platform sources of its own valid.
