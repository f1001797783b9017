#pragma once
// Fixtures of every record with every member set. Kept out of the test's own file: moc (Qt 6.4)
// gives up on a file with this many raw strings.

#include <span>

// One fixture: the answer as the service sends it, the printed form when it differs from the wire
// form, and the description. `${Label}` stands for an earlier row's form of the same kind.
struct Row {
    const char* label;
    const char* record;
    const char* wire;
    const char* printed; // nullptr: the wire form
    const char* shown;
    bool readsBack;
};

std::span<const Row> recordFixtures();
