// Replaced by the Win32 part.
