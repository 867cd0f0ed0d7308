// The user's home folder, for the places a user starts from (the file browser's roots).
#pragma once

#include <string>

// $HOME when it is an absolute path, else the home folder of the password database; empty when
// neither names one.
std::string GetHomeFolder();
