// Syntax tree: the member access of a declaration.
#ifndef TARVO_KELCLASSSCOPE_H
#define TARVO_KELCLASSSCOPE_H

/// Member access of a declaration; a free function has none.
enum InterpreterClassScope
{
    SCOPE_NONE = 0,
    SCOPE_PRIVATE = 1,
    SCOPE_PROTECTED = 2,
    SCOPE_PUBLIC = 3
};

#endif
