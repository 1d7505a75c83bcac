// Texts the show writes, as the tests expect them.
#pragma once
#include <string>

// The banner at the top of every "Error.log".
inline const std::string kLogBanner =
    "+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n"
    "+this is a selfcreating ErrorLogFile                                          +\n"
    "+do not edit                                                                  +\n"
    "+                                                                 99'Quorvindl+\n"
    "+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n\n";
