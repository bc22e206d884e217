// Syntax tree: the node base class, the live-node counter and its debug reports.
#include "tree/kelInterpreterNode.h"

#include <iostream>

#include "runtime/kelDebug.h"
#include "kelInterpreterEnvironment.h"
#include "runtime/kelRuntimeError.h"

namespace {

// Holds a named number and reports it when the library is unloaded in debug mode;
// the library's instance remembers the node count at load time.
class ValueDumper
{
public:
    ValueDumper(const std::string& name, long value) : m_strName(name), m_nValue(value) {}
    ~ValueDumper()
    {
        if (IsDebugOn())
            GetDebugStream() << "DEBUG: ValueDumper: " << m_nValue << std::endl;
    }

private:
    std::string m_strName;
    long m_nValue;
};

// Reports the node count at unload. Defined after the dumper, so it is destroyed
// before it and its line comes first.
class NodeCountReporter
{
public:
    ~NodeCountReporter()
    {
        if (IsDebugOn())
            GetDebugStream() << "DEBUG: kelInterpreterNode-Count=" << kelTreeState::s_nNodes << std::endl;
    }
};

ValueDumper g_NodeCountAtLoad("kelInterpreterNode::GetCountRef()", kelTreeState::s_nNodes);
NodeCountReporter g_NodeCountReporter;

} // namespace

kelInterpreterNode::kelInterpreterNode(const std::string& className) : m_strClassName(className)
{
    ++kelTreeState::s_nNodes;
}

kelInterpreterNode::kelInterpreterNode(const kelInterpreterNode& other)
    : m_strClassName(other.m_strClassName), m_nChainKind(other.m_nChainKind)
{
    ++kelTreeState::s_nNodes;
}

kelInterpreterNode& kelInterpreterNode::operator=(const kelInterpreterNode& other)
{
    NoteTreeEdit();
    m_strClassName = other.m_strClassName;
    return *this;
}

kelInterpreterNode::~kelInterpreterNode()
{
    if (--kelTreeState::s_nNodes == 0 && IsDebugOn())
        GetDebugStream() << "DEBUG: kelInterpreterNode-Count == 0 !!!" << std::endl;
}

std::string kelInterpreterNode::GetInfo() const
{
    return "?";
}

bool kelInterpreterNode::NeedStackItem() const
{
    return false;
}

bool kelInterpreterNode::IsOperator() const
{
    return false;
}

int kelInterpreterNode::GetOperatorLevel() const
{
    return -1;
}

bool kelInterpreterNode::Execute(int, kelInterpreterValue&, kelInterpreterEnvironment&)
{
    return false;
}

bool kelInterpreterNode::GenerateCppCode(std::string&)
{
    return false;
}

bool kelInterpreterNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << m_strClassName << std::endl;
    return true;
}

long& kelInterpreterNode::GetCountRef()
{
    return kelTreeState::s_nNodes;
}

void kelInterpreterNode::NoteTreeEdit()
{
    ++kelTreeState::s_nTreeEdits;
}

bool RejectNonValueMode(int mode, kelInterpreterEnvironment& env)
{
    if (mode == EXECUTE_LVALUE)
        env.RaiseError(RTE_CONST_NO_LVALUE, kelRuntimeErrors::ConstNoLValue());
    return mode != EXECUTE_LVALUE_IF_POSSIBLE;
}
