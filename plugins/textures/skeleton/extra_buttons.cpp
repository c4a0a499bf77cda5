/*
 * Defines both buttons' ids, constant-initialised so that takeButtonId's later assignment stands.
 */
#include "extra_buttons.h"

namespace LumoUtils {

int ExcludeButton::excludeButtonID = 0;
int ResultAffectButton::resultAffectButtonID = 0;

}  // namespace LumoUtils
