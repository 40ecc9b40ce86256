// Keeps the reference library non-empty while it has no other member.
