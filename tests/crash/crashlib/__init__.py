"""The crash-consistency harness: a recorded block device, crash images and checks."""
