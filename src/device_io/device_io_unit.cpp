// Keeps the device_io library non-empty while it grows.
