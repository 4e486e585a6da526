#pragma once

#include <string>

// The instructions a custom-field file of the list kind carries, byte for
// byte: the "as below:r" with its bare LF is what the host's users have always
// been shown.
inline const std::string kCustomFieldListInstructions =
    "// Listed below are the list of custom fields exported by this bridge.  \r\n"
    "// You can control many aspects of the custom field:\r\n"
    "//\t1. If the field you want is listed as #customhiddenfield change it to another field type\r\n"
    "//\t   if you want it to be displayed.  Or you can change where it appears by changing the type "
    "of custom field as below:r\n"
    "//\t\t#custombasicfield\t\tTo have it appear on the ID tab\r\n"
    "//\t\t#customschoolfield\t\tTo have it appear on the School tab\r\n"
    "//\t\t#customcomfield\t\tTo have it appear on the Contact tab\r\n"
    "//\t\t#custommedfield\t\tTo have it appear in the Medical Section\r\n"
    "//\t\t#customgradefield \t\tTo have it appear as a Grade column\r\n"
    "//\t\t#customcndoutfield\t\tTo have it appear in the Conduct Outcomes Section\r\n"
    "//\t\t#customcndinfield\t\tTo have it appear in the Conduct Incident Section\r\n"
    "//\t\t#customhiddenfield\t\tTo have it not appear in Quorvandel\r\n"
    "//\t2. Change the second quoted field on the line to the title you wish the field to appear as.\r\n"
    "//\r\n"
    "\r\n";
