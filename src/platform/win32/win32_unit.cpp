// Keeps the win32 library non-empty while it grows.
