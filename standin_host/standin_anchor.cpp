// Keeps the stand-in host library non-empty while it has no other member.
