// Keeps the hid library non-empty while it grows.
