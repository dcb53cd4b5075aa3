// What names a module to the host: the texts of ModuleProperties that every module fills alike.
#pragma once

#include "host_protocol/module_properties.h"

namespace module_common {

// Static texts of the library.
struct ModuleIdentity {
    const char* name;   // what the host shows
    const char* id;     // what the host's patches store to find the module again
    const char* about;  // lines separated by '\n'
};

// Fills name, id and about; the other fields are left as the caller set them. Always true: a
// module has its identity.
inline bool fillModuleProperties(const ModuleIdentity& identity,
                                 host_protocol::ModuleProperties* props) {
    props->name = identity.name;
    props->id = identity.id;
    props->about = identity.about;
    return true;
}

}  // namespace module_common
