// Runtime: the interface through which an object's creating declaration is asked
// for the template arguments written with the object's type.
#ifndef TARVO_KELCREATORINTERFACE_H
#define TARVO_KELCREATORINTERFACE_H

#include <list>
#include <string>

#include "dllexport.h"

/// Implemented by the declarations that create objects (variable declarations and
/// `new` expressions); the environment asks it to resolve template parameters.
class TARVO_API kelCreatorInterface
{
public:
    virtual ~kelCreatorInterface();
    /// The template arguments written with the created object's type, in order.
    virtual const std::list<std::string>& GetAllTemplateTypes() const = 0;
};

#endif
