#pragma once
// The clock text of the whole program lives with the editor, which shows it in its notices.
#include "editor/time_text.hpp"
