// Texts the show writes, as the tests expect them: the one copy for every test.
#pragma once
#include <string>

// The banner at the top of every "Error.log".
inline const std::string kLogBanner =
    "+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n"
    "+this is a selfcreating ErrorLogFile                                          +\n"
    "+do not edit                                                                  +\n"
    "+                                                                 99'Quorvindl+\n"
    "+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n\n";

// The verdicts at the end of a run: the clean one goes to the log and the screen, the other to
// the screen only.
inline const std::string kCleanVerdict = "\n\n\nNo Errors  -->  Have a nice day";
inline const std::string kErrorVerdict = "\n\nErrors detected --> ErrorLogFile";

// The greeting block on standard output at the very end: 142 texts and not one line break.
inline std::string greeting_block() {
    std::string s;
    for (int i = 0; i < 34; ++i) s += " Thanks to Orvik and ... :)  ";
    for (int i = 0; i < 45; ++i) s += "   ........................";
    for (int i = 0; i < 28; ++i) s += " Brastolex '99  ";
    s += " Brastolex   ";
    for (int i = 0; i < 16; ++i) {
        s += " thanks to all Organizers for the crazy party and kewl location !";
        s += " hi to Vodrin / Mostrel :)";
    }
    s += " thanks to all Organizers for the crazy party and kewl location !";
    s += " hi to Frandu / Ostervale :)";
    return s;
}
