// Keeps the dui library non-empty while it grows.
