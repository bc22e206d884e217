// Syntax tree: class and struct declarations, their bodies and template classes,
// and the construction and destruction of script objects.
#ifndef TARVO_KELCLASSNODES_H
#define TARVO_KELCLASSNODES_H

#include <cstdint>
#include <list>
#include <ostream>
#include <string>

#include "dllexport.h"
#include "kelHandle.h"
#include "kelInterpreterType.h"
#include "tree/kelInterpreterNode.h"

class kelCallStackItem;
class kelFunctionCallNode;
class kelInterpreterEnvironment;
class kelInterpreterValue;
class kelTemplateNode;

/// The body of a class: its methods, member variables, constructors and destructor,
/// kept apart so that registration, object construction and the glue generators can
/// each walk the part they need. The block itself executes to nothing; the class
/// declaration drives it.
class TARVO_API kelClassBlockNode : public kelInterpreterNode
{
public:
    /// Declarations of one kind, owned through shared handles, in source order.
    typedef std::list<kelHandle<kelInterpreterNode>> NodeList;

    /// Keeps copies of the three lists and a share of the destructor (which may be empty).
    kelClassBlockNode(const NodeList& methods, const NodeList& members, const NodeList& constructors,
                      kelHandle<kelInterpreterNode> destructor);
    ~kelClassBlockNode() override;

    /// True in every mode, without any effect.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// A class body has no C++ text of its own: false.
    bool GenerateCppCode(std::string& out) override;
    /// The base line; members, constructors, destructor and methods indented by two
    /// more spaces; then "ClassBlock done.".
    bool Dump(std::ostream& out, const std::string& indent) const override;

    /// The method declarations, named class + "#" + method.
    const NodeList& GetMethods() const { return m_Methods; }
    /// The member variable declarations.
    const NodeList& GetMemberDeclarations() const { return m_Members; }
    /// The constructor declarations, named class + "#" + class.
    const NodeList& GetConstructors() const { return m_Constructors; }
    /// A share of the destructor declaration; empty when there is none.
    kelHandle<kelInterpreterNode> GetDestructor() const { return m_Destructor; }

    /// Executes the member declarations into the top call-stack item (the object
    /// being filled); stops at the first that answers false and gives its answer.
    bool ExecuteMemberDeclarations(kelInterpreterEnvironment& env);
    /// Executes (and so registers) the method declarations; stops at the first false.
    bool ExecuteMethods(kelInterpreterEnvironment& env);
    /// Executes (and so registers) the constructors and then the destructor; true
    /// only when both parts answered true.
    bool ExecuteConstructors(kelInterpreterEnvironment& env);
    /// The declarations leave the function table through their own destructors, so
    /// there is nothing to do here: true.
    bool RemoveMethods(kelInterpreterEnvironment& env);
    /// As `RemoveMethods`: true.
    bool RemoveConstructors(kelInterpreterEnvironment& env);

private:
    NodeList m_Methods;
    NodeList m_Members;
    NodeList m_Constructors;
    kelHandle<kelInterpreterNode> m_Destructor;
};

/// A class or struct declaration. Executing it enters the class into the environment's
/// class table and its methods, constructors and destructor into the function table;
/// the node takes its class out again when it is destroyed, so a replaced tree
/// leaves no stale entries. The node also knows how to fill and tear down objects
/// of its class.
class TARVO_API kelClassDeclarationNode : public kelInterpreterNode
{
public:
    /// `block` is owned and null for a forward declaration; `templateNode` is not owned
    /// (a template node passes itself when it takes the declaration).
    kelClassDeclarationNode(const std::string& name, kelClassBlockNode* block,
                            const std::list<std::string>& baseNames, kelTemplateNode* templateNode = nullptr);
    ~kelClassDeclarationNode() override;
    // The node owns its class block, which a copy must not share.
    kelClassDeclarationNode(const kelClassDeclarationNode&) = delete;
    kelClassDeclarationNode& operator=(const kelClassDeclarationNode&) = delete;

    /// "name=" + the class name.
    std::string GetInfo() const override;
    /// Refuses the l-value modes; registers the class, its methods, constructors and
    /// destructor. A forward declaration registers nothing and answers true.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// A class has no C++ translation: false.
    bool GenerateCppCode(std::string& out) override;
    /// The base line with " [" + name + "] : ", then the class block indented.
    bool Dump(std::ostream& out, const std::string& indent) const override;

    /// The class name.
    const std::string& GetName() const { return m_strName; }
    /// The class body; null for a forward declaration.
    kelClassBlockNode* GetClassBlock() const { return m_pClassBlock; }
    /// The base class names in declaration order.
    const std::list<std::string>& GetBaseClassNames() const { return m_BaseNames; }
    /// The template that owns this class, or null.
    kelTemplateNode* GetTemplateNode() const { return m_pTemplateNode; }
    /// Sets the owning template; the template's constructor calls it.
    void SetTemplateNode(kelTemplateNode* templateNode) { m_pTemplateNode = templateNode; }

    /// The type that the template parameter `name` stands for under `templateArgs`;
    /// the invalid type when the class is no template or the parameter is unknown.
    kelInterpreterType ResolveTemplateType(const std::string& name, const std::list<std::string>& templateArgs,
                                           const kelInterpreterEnvironment& env, int depth) const;

    /// Fills the object item on top of the call stack: one base object item per base
    /// class (recursively, in declaration order), then the members of this class.
    /// Raises 5012 when a base class is not registered, when the class derives from
    /// or contains an object of itself, and beyond 256 nested bases and members.
    bool CreateObjectMembers(kelInterpreterEnvironment& env);
    /// Runs the destructors of the object item on top of the call stack: this class's
    /// own first, then those of every base class in reverse declaration order, each
    /// followed by its own bases. The answer is that of this class's own destructor.
    bool CallDestructors(kelInterpreterEnvironment& env);
    /// Whether `CallDestructors` would run nothing but calls of empty destructors,
    /// each answering true: every destructor it calls has no parameters, no
    /// initialiser list and an empty body, and no other function could be bound in
    /// its place. The answer is kept while the function and class tables stay as they are.
    bool HasOnlyEmptyDestructors(const kelInterpreterEnvironment& env);
    /// Builds `object` as an object of this class: names its item, fills it and runs
    /// `constructorCall` with the item pushed. Raises 5016 without a constructor call.
    bool ConstructObject(kelInterpreterValue& object, kelInterpreterNode* constructorCall,
                         kelInterpreterEnvironment& env);
    /// As `ConstructObject` with a constructor call whose argument values were
    /// evaluated before: `constructorCall` runs on `arguments`.
    bool ConstructObjectWithArguments(kelInterpreterValue& object, kelFunctionCallNode& constructorCall,
                                      std::list<kelInterpreterValue>& arguments, kelInterpreterEnvironment& env);

private:
    struct ClassChain;
    class FillScope;

    bool BuildObject(kelInterpreterValue& object, kelInterpreterNode* constructorCall,
                     std::list<kelInterpreterValue>* arguments, kelInterpreterEnvironment& env);
    bool RunOwnDestructor(kelInterpreterEnvironment& env);
    void RunBaseDestructors(kelInterpreterEnvironment& env, const ClassChain& chain);
    bool FindOnlyEmptyDestructors(const kelInterpreterEnvironment& env) const;
    bool BasesHaveOnlyEmptyDestructors(const kelInterpreterEnvironment& env, const ClassChain& chain) const;

    // The fills of object and base items in progress, innermost first.
    static const ClassChain* m_pFillChain;

    std::string m_strName;
    kelClassBlockNode* m_pClassBlock;
    std::list<std::string> m_BaseNames;
    // "BaseClass" + "#" + base name for each base, in the order of m_BaseNames.
    std::list<std::string> m_BaseItemNames;
    kelInterpreterEnvironment* m_pEnvironment;
    kelTemplateNode* m_pTemplateNode;
    // The call of "~" + name, made on first destruction and kept for later ones.
    kelFunctionCallNode* m_pDestructorCall;
    // The answer of HasOnlyEmptyDestructors and the table versions it holds for
    // (0: none yet; versions start at 1).
    std::uint64_t m_nEmptyDestructorsFunctionVersion;
    std::uint64_t m_nEmptyDestructorsClassVersion;
    bool m_bOnlyEmptyDestructors;
};

/// A template class: the parameter names and the class declaration it owns. The
/// parameters are resolved per object, against the template arguments that the
/// object's creating declaration was written with.
class TARVO_API kelTemplateNode : public kelInterpreterNode
{
public:
    /// Takes ownership of `classDecl` and makes it refer back to this template.
    kelTemplateNode(const std::list<std::string>& names, kelClassDeclarationNode* classDecl);
    ~kelTemplateNode() override;
    // The node owns its class declaration, which a copy must not share.
    kelTemplateNode(const kelTemplateNode&) = delete;
    kelTemplateNode& operator=(const kelTemplateNode&) = delete;

    /// Executes the class declaration in the same mode and answers true.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The base line with " <" + the names joined by "," + ">", then the class indented.
    bool Dump(std::ostream& out, const std::string& indent) const override;

    /// The parameter names in declaration order.
    const std::list<std::string>& GetTemplateParameterNames() const { return m_Names; }
    /// The owned class declaration.
    kelClassDeclarationNode* GetClassDeclaration() const { return m_pClassDecl; }

    /// With as many arguments as parameters: the type of the argument in the position
    /// of the parameter `name`, resolved at `depth` + 1; otherwise the invalid type.
    kelInterpreterType ResolveTemplateType(const std::string& name, const std::list<std::string>& templateArgs,
                                           const kelInterpreterEnvironment& env, int depth) const;

private:
    std::list<std::string> m_Names;
    kelClassDeclarationNode* m_pClassDecl;
};

/// The registered class that a type text names: the text itself or, for a const
/// type, the text after "const ". An empty handle when there is none.
TARVO_API kelHandle<kelClassDeclarationNode> FindClassForTypeText(const std::string& typeText,
                                                                  const kelInterpreterEnvironment& env);

/// Constructs `object` as an object of the class that `className` names (a leading
/// "const " is ignored): raises 5012 when no such class is registered, otherwise as
/// `kelClassDeclarationNode::ConstructObject`.
TARVO_API bool ConstructObject(const std::string& className, kelInterpreterValue& object,
                               kelInterpreterNode* constructorCall, kelInterpreterEnvironment& env);

class kelCallStackItem;

/// Runs the destructors of the object that `item` holds with the item pushed, and pops
/// it again (also when a jump passes). They run once for an object: it owes none
/// afterwards, not even when they wait in a destruction queue. Answers false when the
/// handle is empty, the destructors ran before or the object's class is not registered
/// (nothing runs then), otherwise the destructors' answer.
TARVO_API bool CallItemDestructors(kelHandle<kelCallStackItem> item, kelInterpreterEnvironment& env);

/// Runs the destructors of the object's class with its item pushed. Answers false
/// when the value has no item or its class is not registered (nothing runs then),
/// otherwise the destructors' answer.
TARVO_API bool CallObjectDestructor(kelInterpreterValue& object, kelInterpreterEnvironment& env);

/// Ends `object`, a value that dies (a block's local, a deleted value) and holds an
/// object: its destructors run now when no other live value shares the object;
/// otherwise the object lives on and its destructors wait in the environment's
/// destruction queue for the end of its last share. A share held by `notCounted` (may
/// be null) does not count.
TARVO_API void DestroyObjectUnlessShared(kelInterpreterValue& object, const kelInterpreterValue* notCounted,
                                         kelInterpreterEnvironment& env);
/// As above; `anchorFirst` (may be null), a reference, is anchored before any
/// destructor code runs, so that it notices when that code frees its target.
TARVO_API void DestroyObjectUnlessShared(kelInterpreterValue& object, const kelInterpreterValue* notCounted,
                                         kelInterpreterEnvironment& env, kelInterpreterValue* anchorFirst);

#endif
