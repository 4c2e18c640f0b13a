// Translated printf patterns: which stand in for the English pattern.
#include <gtest/gtest.h>

#include "base/formatcheck.h"

TEST(PatternMatches, SameConversionsInOrderCompleteAndBounded) {
    const struct {
        const char* english;
        const char* translated;
        bool ok;
    } cases[] = {
        {"Power : %.0f kW (%.0f bhp) @ %.0f rpm", "Leistung : %.0f kW (%.0f PS) bei %.0f U/min", true},
        {"Engine : %.1f litre%s%s%s", "Motor : %5.2f Liter%s%s%s", true},  // precision and width may differ
        {"%d credits", "100%% %d Punkte", true},                           // a literal percent sign is text
        {"Kick guest %s^8? (%s^8)", "%s^8 (%s^8) rauswerfen?", true},
        {"Lap %ld", "Runde %ld", true},
        {"Setup shown : %s", "Setup : %d", false},     // another letter
        {"%s removed from %s", "%s entfernt", false},  // one too few
        {"%d Tips", "%d Tipps %s", false},             // one too many
        {"Lap %ld", "Runde %d", false},                // another size
        {"%.0f %.0f %.0f", "%f%f%f%.", false},         // ends inside a conversion
        {"%d Tips", "%d Tipps %", false},
        {"Engine : %.1f litre%s%s%s", "Engine : %.999999999f litre%s%s%s", false},
        {"%.1f", "%.100f", false},  // three digits
        {"%d", "%100d", false},
        {"%d", "%99d", true},
        {"%d", "%*d", false},
        {"%.1f", "%.*f", false},
        {"%d credits", "%d credits%n", false},
        {"%s : %s", "%2$s : %1$s", false},  // positions
        {"%d Tips", "%q Tips", false},
        {"%s", nullptr, false},
        {"Options", "Optionen", true},
    };
    for (const auto& c : cases) EXPECT_EQ(PatternMatches(c.english, c.translated), c.ok) << c.translated;
}
