// Runtime: the environment a syntax tree executes against: call stack, function
// and class tables, the last run-time error and the debug and silent modes.
#ifndef TARVO_KELINTERPRETERENVIRONMENT_H
#define TARVO_KELINTERPRETERENVIRONMENT_H

#include <list>
#include <ostream>
#include <string>

#include "dllexport.h"
#include "runtime/kelCallStackItem.h"
#include "runtime/kelHandle.h"
#include "runtime/kelInterpreterValue.h"

class kelClassDeclarationNode;
class kelFunctionDeclarationNode;

/// The run-time state of script execution. Lookups search every call-stack item
/// from the top down; run-time errors are recorded here and reported by
/// `ProcessError`, which always throws `kelRuntimeException`.
class TARVO_API kelInterpreterEnvironment
{
public:
    typedef std::list<kelHandle<kelCallStackItem>> CallStack;
    typedef std::list<kelHandle<kelFunctionDeclarationNode>> FunctionTable;
    typedef std::list<kelHandle<kelClassDeclarationNode>> ClassTable;

    kelInterpreterEnvironment();
    /// Member-wise: both environments then share the same items and declarations.
    kelInterpreterEnvironment(const kelInterpreterEnvironment& other);
    kelInterpreterEnvironment& operator=(const kelInterpreterEnvironment& other);
    ~kelInterpreterEnvironment();

    // Call stack; the back of the list is the top.
    /// Pushes a new item owned by the stack.
    bool PushCallStackItem(const std::string& itemName, bool hidesObject);
    /// Pushes a share of an existing item (an object while it is accessed).
    bool PushCallStackItem(kelHandle<kelCallStackItem> item);
    /// Removes the top item; false when the stack is empty.
    bool PopCallStackItem();
    /// The top item, or an empty handle.
    kelHandle<kelCallStackItem> GetActCallStackItem() const;
    /// The item below the top, or an empty handle when there are fewer than two.
    kelHandle<kelCallStackItem> GetActCallStackItemMinusOne() const;
    int GetCallStackSize() const { return static_cast<int>(m_CallStack.size()); }
    const CallStack& GetCallStack() const { return m_CallStack; }

    /// The first variable named or aliased `name`, searching every item from the top.
    kelHandle<kelInterpreterValue> GetValueForVariable(const std::string& name) const;
    /// The same search without taking a share of the value (null when none).
    kelInterpreterValue* FindValueForVariable(const std::string& name) const;
    /// Adds a variable to the top item; false when the stack is empty or the name exists there.
    bool AddNewVariable(const std::string& name, kelHandle<kelInterpreterValue> value);

    /// The nearest object item that is not hidden, after passing over `skip` items from the top.
    kelHandle<kelCallStackItem> GetLatestVisibleObjectOnStack(int skip) const;
    /// The class in whose scope the code on top of the stack runs, or "".
    std::string GetLatestClassScopeForLatestObject() const;

    void SetDebugMode(bool on) { m_bDebugMode = on; }
    bool IsDebugMode() const { return m_bDebugMode; }
    /// When set, the error report prints nothing (it still throws).
    void SetSilentMode(bool on) { m_bSilentMode = on; }
    bool IsSilentMode() const { return m_bSilentMode; }

    /// One line per item from the top: tab, position and address, blank, item info.
    std::string GetInfoString() const;
    /// Writes "Callstack:", the item lines and "done." to standard output.
    void Dump() const;

    // Run-time errors.
    void SetError(int code, const std::string& message);
    int GetLastErrorCode() const { return m_nLastErrorCode; }
    std::string GetLastErrorMsg() const { return m_strLastErrorMsg; }
    /// Reports the last error with the call stack (unless silent) and throws
    /// `kelRuntimeException` carrying its message.
    [[noreturn]] void ProcessError();
    /// `SetError` followed by `ProcessError`: the one way nodes raise an error.
    [[noreturn]] void RaiseError(int code, const std::string& message);

    const FunctionTable& GetFunctionTable() const { return m_FunctionTable; }
    const ClassTable& GetClassTable() const { return m_ClassTable; }

private:
    CallStack m_CallStack;
    FunctionTable m_FunctionTable;
    ClassTable m_ClassTable;
    int m_nLastErrorCode;
    std::string m_strLastErrorMsg;
    bool m_bDebugMode;
    bool m_bSilentMode;
};

#endif
