// The program's prompts on the controlling terminal, offered to the engines.
#pragma once

#include "store/services.h"

namespace orvantis {

TerminalPrompts& ProgramPrompts();

}  // namespace orvantis
