// Finds calls and operators whose result may depend on the order in which the
// compiler evaluates their arguments or operands: one argument (or operand)
// changes an object that another one changes or reads.
//
// Usage:
//   argument-order --root DIR --resource-dir DIR [-j N] BUILD_DIR [SOURCE...]
//       every translation unit of BUILD_DIR/compile_commands.json (or those
//       of the given sources); reports code in files under DIR (not under
//       DIR/build) once each
//   argument-order --root DIR --resource-dir DIR --file SOURCE [ARG...]
//       one file compiled with -std=c++20 and the given arguments
// Prints one line per finding, "PATH:LINE:COLUMN: what", and exits with 0
// when there is none, 1 when there are findings, 3 when a translation unit
// does not compile (2 for a wrong command line).
//
// The places checked: the arguments of a call (function, member function,
// lambda or other operator() call, constructor call that is not a braced
// list, emplace_back and the like), the operands of an overloaded operator
// whose built-in form leaves them unsequenced, and the operands of the
// built-in arithmetic, comparison and bitwise operators. Not checked, as the
// language sequences them: braced lists, &&, ||, the comma, ?:, <<, >>,
// assignments, [] and ->*, and the object called against the arguments.
//
// An operand changes an object when, while it is evaluated, the object gets
// ++, --, an assignment, or a call that changes it. A call whose body is in
// the translation unit (not virtual, not in a system header) does what its
// body does to *this, to what its reference and pointer parameters stand for
// and to variables of static storage; a lambda's also to what it captures by
// reference. Other calls change the object of a non-const member function
// (unless a const overload with the same parameters makes it an accessor:
// operator[], begin(), data()) and what a non-const reference or pointer
// parameter is bound to (a forwarding reference only reads). An operand reads
// an object it converts to a value or hands to a call that reads it. Objects
// are variables and *this, a field of either (s.a.b counts as s.a), and what
// a pointer variable or field points at; a mutable field's change (a cache)
// is none. Reading a pointer (a smart one too) does not read what it points
// at. Binding an argument to the checked call's own parameter is no effect:
// that call runs after all of its arguments.
//
// Not seen: changes made through references or pointers kept elsewhere,
// through iterators, through std::function and function pointers, and by
// the bodies of functions defined in another translation unit beyond what
// their declarations say.

#include <clang/AST/ASTConsumer.h>
#include <clang/AST/ASTContext.h>
#include <clang/AST/ExprCXX.h>
#include <clang/AST/RecursiveASTVisitor.h>
#include <clang/Basic/SourceManager.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/FrontendAction.h>
#include <clang/Frontend/FrontendActions.h>
#include <clang/Lex/Lexer.h>
#include <clang/Tooling/CompilationDatabase.h>
#include <clang/Tooling/Tooling.h>
#include <llvm/ADT/DenseMap.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/VirtualFileSystem.h>
#include <llvm/Support/raw_ostream.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace clang;

namespace {

// An object an expression refers to: a variable (or *this), one of its
// fields, or what either points at. A field of a field is the outer field;
// a field of what a pointer points at is that pointee.
struct Object {
  const ValueDecl* base;   // the variable; null for *this
  const FieldDecl* field;  // the field of base, or null for all of base
  bool pointee;            // what base (base.field) points at

  bool operator<(const Object& o) const {
    return std::tie(base, field, pointee) < std::tie(o.base, o.field, o.pointee);
  }
  bool operator==(const Object& o) const { return base == o.base && field == o.field && pointee == o.pointee; }
  bool Whole() const { return field == nullptr && !pointee; }

  // Whether changing this object and, in another operand, changing (other
  // changes) or reading other depends on their order. A pointer's pointee
  // changed does not touch the pointer read.
  bool Conflicts(const Object& o, bool otherChanges) const {
    if (base != o.base) return false;
    if (Whole() || o.Whole()) return true;
    if (field != o.field) return false;
    if (pointee == o.pointee) return true;
    return !pointee || otherChanges;
  }

  std::string Name() const {
    std::string name = base != nullptr ? base->getNameAsString() : "";
    if (field != nullptr) name += (name.empty() ? "" : ".") + field->getNameAsString();
    if (name.empty()) return "*this";
    return pointee ? "*" + name : name;
  }
};

struct Effect {
  bool change = false;
  bool read = false;
  bool shallow = false;  // read as a pointer only: what it points at is not read
};
using Effects = std::map<Object, Effect>;

// Functions of std that hand back (a part of) their argument or a reference
// to it: binding to them is no effect, and an object reached through one is
// the argument's.
bool IsPassThrough(const FunctionDecl* f) {
  if (f == nullptr || !f->isInStdNamespace() || !f->getDeclName().isIdentifier()) return false;
  static const std::set<std::string> names = {
      "move", "forward", "move_if_noexcept", "as_const", "addressof", "launder", "get", "ref", "cref",
      "tie", "forward_as_tuple", "begin", "end", "cbegin", "cend", "rbegin", "rend", "data"};
  return names.count(f->getName().str()) != 0;
}

class Analysis {
 public:
  explicit Analysis(ASTContext& context) : context_(context) {}

  // The effects of evaluating e.
  Effects Of(const Expr* e) {
    Effects out;
    Collect(e, out);
    return out;
  }

 private:
  // What a call does to the objects its callee can reach: *this and its
  // fields, its parameters, variables of static storage and (for a lambda)
  // what it captures by reference or points at through a capture. Unknown
  // for a function whose body is not in the translation unit (or in a system
  // header), for a virtual one and for one being summarised (a recursion).
  struct Summary {
    bool known = false;
    const FunctionDecl* definition = nullptr;
    Effects effects;
  };

  static const Expr* Strip(const Expr* e) {
    while (true) {
      e = e->IgnoreParens();
      if (const auto* cast = dyn_cast<ImplicitCastExpr>(e)) {
        switch (cast->getCastKind()) {
          case CK_NoOp:
          case CK_DerivedToBase:
          case CK_UncheckedDerivedToBase:
          case CK_ArrayToPointerDecay:
            e = cast->getSubExpr();
            continue;
          default:
            return e;
        }
      }
      if (const auto* m = dyn_cast<MaterializeTemporaryExpr>(e)) {
        e = m->getSubExpr();
        continue;
      }
      if (const auto* c = dyn_cast<ExprWithCleanups>(e)) {
        e = c->getSubExpr();
        continue;
      }
      if (const auto* c = dyn_cast<CXXBindTemporaryExpr>(e)) {
        e = c->getSubExpr();
        continue;
      }
      return e;
    }
  }

  // The object an lvalue (or the object argument of a member call) is part
  // of. A member function's result that is a reference or a pointer is taken
  // for part of the object it was called on.
  std::optional<Object> Root(const Expr* e) {
    e = Strip(e);
    if (const auto* ref = dyn_cast<DeclRefExpr>(e)) {
      if (isa<VarDecl>(ref->getDecl()) || isa<BindingDecl>(ref->getDecl()))
        return Object{ref->getDecl(), nullptr, false};
      return std::nullopt;
    }
    if (const auto* member = dyn_cast<MemberExpr>(e)) {
      const Expr* base = Strip(member->getBase());
      std::optional<Object> object =
          member->isArrow() && !isa<CXXThisExpr>(base) ? Pointee(base) : isa<CXXThisExpr>(base) ? Object{} : Root(base);
      const auto* field = dyn_cast<FieldDecl>(member->getMemberDecl());
      if (object && object->Whole() && field != nullptr) object->field = field;
      return object;
    }
    if (const auto* subscript = dyn_cast<ArraySubscriptExpr>(e)) {
      const Expr* base = subscript->getBase()->IgnoreParens();
      if (const auto* cast = dyn_cast<ImplicitCastExpr>(base);
          cast != nullptr && cast->getCastKind() == CK_ArrayToPointerDecay)
        return Root(cast->getSubExpr());
      return Pointee(Strip(base));
    }
    if (const auto* unary = dyn_cast<UnaryOperator>(e)) {
      if (unary->getOpcode() == UO_Deref) return Pointee(Strip(unary->getSubExpr()));
      if (unary->getOpcode() == UO_AddrOf) return Root(unary->getSubExpr());
      return std::nullopt;
    }
    if (isa<CXXThisExpr>(e)) return Object{};
    if (const auto* op = dyn_cast<CXXOperatorCallExpr>(e)) {
      const OverloadedOperatorKind kind = op->getOperator();
      if ((kind == OO_Star || kind == OO_Arrow) && op->getNumArgs() == 1) return Pointee(Strip(op->getArg(0)));
      if (const auto* method = dyn_cast_or_null<CXXMethodDecl>(op->getDirectCallee());
          method != nullptr && op->getNumArgs() >= 1 && GivesAccess(method))
        return Root(op->getArg(0));
      return std::nullopt;
    }
    if (const auto* call = dyn_cast<CXXMemberCallExpr>(e)) {
      const CXXMethodDecl* method = call->getMethodDecl();
      if (method != nullptr && IsSmartPointerGet(method)) {
        std::optional<Object> object = ObjectArgument(call);
        if (object) object->pointee = true;
        return object;
      }
      if (method != nullptr && GivesAccess(method)) return ObjectArgument(call);
      return std::nullopt;
    }
    if (const auto* call = dyn_cast<CallExpr>(e)) {
      if (IsPassThrough(call->getDirectCallee()) && call->getNumArgs() >= 1) return Root(call->getArg(0));
      return std::nullopt;
    }
    return std::nullopt;
  }

  // What a pointer (or a class that acts as one) points at: *this for this,
  // else the pointee of the variable or field it is (what a pointee points
  // at counts as that pointee).
  std::optional<Object> Pointee(const Expr* pointer) {
    if (isa<CXXThisExpr>(pointer)) return Object{};
    std::optional<Object> root = Root(pointer);
    if (root) root->pointee = true;
    return root;
  }

  // The object a pointer argument points at: a variable whose address is
  // taken, an array, data() of a container, this, or a pointer's pointee.
  std::optional<Object> PointerTarget(const Expr* argument) {
    const Expr* e = argument->IgnoreParens();
    while (const auto* cast = dyn_cast<ImplicitCastExpr>(e)) {
      if (cast->getCastKind() == CK_ArrayToPointerDecay) return Root(cast->getSubExpr());
      if (cast->getCastKind() != CK_NoOp && cast->getCastKind() != CK_DerivedToBase &&
          cast->getCastKind() != CK_UncheckedDerivedToBase && cast->getCastKind() != CK_BitCast)
        break;
      e = cast->getSubExpr()->IgnoreParens();
    }
    if (const auto* unary = dyn_cast<UnaryOperator>(e); unary != nullptr && unary->getOpcode() == UO_AddrOf)
      return Root(unary->getSubExpr());
    if (isa<CXXThisExpr>(e)) return Object{};
    if (isa<CallExpr>(e)) return Root(e);
    return Pointee(e);
  }

  // The object of a member call: o in o.f(), *p in p->f().
  std::optional<Object> ObjectArgument(const CXXMemberCallExpr* call) {
    const Expr* object = call->getImplicitObjectArgument();
    if (object == nullptr) return std::nullopt;
    const auto* member = dyn_cast<MemberExpr>(call->getCallee()->IgnoreParens());
    if (member != nullptr && member->isArrow()) return Pointee(Strip(object));
    return Root(object);
  }

  // get() of std::unique_ptr or std::shared_ptr: what the pointer points at.
  static bool IsSmartPointerGet(const CXXMethodDecl* method) {
    const CXXRecordDecl* type = method->getParent();
    return method->getDeclName().isIdentifier() && method->getName() == "get" && type->isInStdNamespace() &&
           type->getDeclName().isIdentifier() && (type->getName() == "unique_ptr" || type->getName() == "shared_ptr");
  }

  // A member function whose result refers into its object: one returning a
  // reference or a pointer, or an accessor (begin(), data()).
  bool GivesAccess(const CXXMethodDecl* method) {
    const QualType result = method->getReturnType();
    return result->isReferenceType() || result->isPointerType() || IsAccessor(method);
  }

  // A non-const member function with a const overload of the same parameters
  // gives access to the object without changing it.
  bool IsAccessor(const CXXMethodDecl* method) {
    if (method->isConst()) return false;
    auto [it, inserted] = accessor_.try_emplace(method, false);
    if (!inserted) return it->second;
    bool found = false;
    for (const NamedDecl* named : method->getParent()->lookup(method->getDeclName())) {
      const auto* other = dyn_cast_or_null<CXXMethodDecl>(named->getAsFunction());
      if (other == nullptr || other == method || !other->isConst() ||
          other->getNumParams() != method->getNumParams())
        continue;
      bool same = true;
      for (unsigned i = 0; i < method->getNumParams() && same; ++i)
        same = context_.hasSameType(other->getParamDecl(i)->getType(), method->getParamDecl(i)->getType());
      if (same) {
        found = true;
        break;
      }
    }
    accessor_[method] = found;
    return found;
  }

  // The declared type of parameter index of f's template pattern (the
  // parameter pack that stands for it), or null.
  static const Type* PatternParameterType(const FunctionDecl* f, unsigned index) {
    const FunctionDecl* pattern = f->getTemplateInstantiationPattern();
    if (pattern == nullptr || pattern->getNumParams() == 0) return nullptr;
    unsigned j = std::min(index, pattern->getNumParams() - 1);
    for (unsigned k = 0; k <= j; ++k)
      if (pattern->getParamDecl(k)->isParameterPack()) {
        j = k;
        break;
      }
    if (j != index && !pattern->getParamDecl(j)->isParameterPack()) return nullptr;
    QualType type = pattern->getParamDecl(j)->getType();
    if (const auto* expansion = type->getAs<PackExpansionType>()) type = expansion->getPattern();
    return type.getTypePtr();
  }

  // A forwarding reference T&& of a template parameter T of the function.
  static bool IsForwardingReference(const FunctionDecl* f, unsigned index) {
    const Type* type = PatternParameterType(f, index);
    const auto* rvalue = type == nullptr ? nullptr : type->getAs<RValueReferenceType>();
    if (rvalue == nullptr) return false;
    const QualType target = rvalue->getPointeeTypeAsWritten();
    return !target.hasQualifiers() && isa<TemplateTypeParmType>(target.getTypePtr());
  }

  // A parameter taken by value as a template parameter T (an iterator that
  // may be a pointer): what it points at is not its argument's object.
  static bool IsTemplateValue(const FunctionDecl* f, unsigned index) {
    const Type* type = PatternParameterType(f, index);
    return type != nullptr && isa<TemplateTypeParmType>(type);
  }

  // A change of a mutable field (a cache) is no change of its object.
  static void Add(Effects& out, const std::optional<Object>& object, bool change, bool read = false,
                  bool shallow = false) {
    if (!object) return;
    if (object->field != nullptr && object->field->isMutable() && !object->pointee) {
      if (!read && !shallow && change) return;
      change = false;
    }
    Effect& e = out[*object];
    e.change |= change;
    e.read |= read || (!change && !shallow);
    e.shallow |= shallow;
  }

  const Summary& SummaryOf(const FunctionDecl* f) {
    f = f->getCanonicalDecl();
    auto it = summaries_.find(f);
    if (it != summaries_.end()) return it->second;
    Summary& summary = summaries_[f];  // unknown while the body is walked
    const FunctionDecl* definition = nullptr;
    const Stmt* body = f->getBody(definition);
    if (body == nullptr || definition == nullptr ||
        context_.getSourceManager().isInSystemHeader(definition->getLocation()))
      return summary;
    const auto* method = dyn_cast<CXXMethodDecl>(definition);
    if (method != nullptr && method->isVirtual() && !method->hasAttr<FinalAttr>() &&
        !method->getParent()->hasAttr<FinalAttr>())
      return summary;
    Effects all;
    Collect(body, all);
    const auto* constructor = dyn_cast<CXXConstructorDecl>(definition);
    if (constructor != nullptr)
      for (const CXXCtorInitializer* init : constructor->inits()) Collect(init->getInit(), all);
    const bool lambda = method != nullptr && method->getParent()->isLambda();
    Effects kept;
    for (const auto& [object, effect] : all) {
      if (object.base == nullptr) {
        // The object a constructor makes is not there before the call.
        if (constructor == nullptr && !isa<CXXDestructorDecl>(definition)) kept[object] = effect;
        continue;
      }
      const auto* var = dyn_cast<VarDecl>(object.base);
      if (var == nullptr) continue;
      if (isa<ParmVarDecl>(var) && var->getDeclContext() == definition) {
        kept[object] = effect;
        continue;
      }
      if (var->hasGlobalStorage()) {
        kept[object] = effect;
        continue;
      }
      if (!lambda || definition->Encloses(var->getDeclContext())) continue;  // its own
      for (const LambdaCapture& capture : method->getParent()->captures())
        if (capture.capturesVariable() && capture.getCapturedVar() == var &&
            (capture.getCaptureKind() == LCK_ByRef || object.pointee))
          kept[object] = effect;
    }
    Summary& done = summaries_[f];
    done.known = true;
    done.definition = definition;
    done.effects = std::move(kept);
    return done;
  }

  // The effects of calling f with the given arguments (the first of f's
  // parameters, on object if f is a member function).
  void Call(const FunctionDecl* f, const std::optional<Object>& object, llvm::ArrayRef<const Expr*> args,
            Effects& out) {
    if (f == nullptr || IsPassThrough(f)) return;
    const auto* method = dyn_cast<CXXMethodDecl>(f);
    const bool member = method != nullptr && !method->isStatic() && !isa<CXXConstructorDecl>(method);
    const Summary& summary = SummaryOf(f);
    if (!summary.known) {
      if (member) Add(out, object, !method->isConst() && !IsAccessor(method));
      for (unsigned i = 0; i < args.size() && i < f->getNumParams(); ++i) {
        const QualType type = f->getParamDecl(i)->getType();
        if (type->isReferenceType()) {
          Add(out, Root(args[i]), !type->getPointeeType().isConstQualified() && !IsForwardingReference(f, i));
        } else if (type->isPointerType() && !IsTemplateValue(f, i)) {
          Add(out, PointerTarget(args[i]), !type->getPointeeType().isConstQualified());
        }
      }
      return;
    }
    const bool lambda = member && method->getParent()->isLambda();
    if (lambda && !method->isConst()) Add(out, object, true);  // a mutable lambda's own copies
    for (const auto& [callee, effect] : summary.effects) {
      std::optional<Object> target;
      if (callee.base == nullptr && !lambda) {
        // Of *this: of the object called on, a field of it where that object
        // is all of a variable.
        if (!member || !object) continue;
        target = Within(*object, callee);
      } else if (const auto* param = dyn_cast_or_null<ParmVarDecl>(callee.base);
                 param != nullptr && param->getDeclContext() == summary.definition) {
        const unsigned i = param->getFunctionScopeIndex();
        if (i >= args.size()) continue;
        if (param->getType()->isReferenceType()) {
          if (std::optional<Object> argument = Root(args[i])) target = Within(*argument, callee);
        } else if (param->getType()->isPointerType() && callee.pointee) {
          target = PointerTarget(args[i]);
        } else {
          continue;  // a copy
        }
      } else {
        target = callee;  // static storage, what a lambda captures, the this a lambda is in
      }
      Add(out, target, effect.change, effect.read, effect.shallow);
    }
  }

  // The caller's object for callee, a part of what the callee knows as
  // whole: that part of outer if outer is all of a variable, else outer.
  static Object Within(const Object& outer, const Object& callee) {
    if (callee.Whole() || !outer.Whole()) return outer;
    return Object{outer.base, callee.field, callee.pointee};
  }

  void Collect(const Stmt* s, Effects& out) {
    if (s == nullptr) return;
    if (const auto* lambda = dyn_cast<LambdaExpr>(s)) {
      for (const Expr* init : lambda->capture_inits()) Collect(init, out);
      return;  // the body runs when called
    }
    if (isa<UnaryExprOrTypeTraitExpr>(s) || isa<CXXNoexceptExpr>(s) || isa<RequiresExpr>(s) ||
        isa<ConceptSpecializationExpr>(s) || isa<CXXDefaultArgExpr>(s) || isa<CXXDefaultInitExpr>(s))
      return;
    if (const auto* typeId = dyn_cast<CXXTypeidExpr>(s); typeId != nullptr && !typeId->isPotentiallyEvaluated())
      return;
    if (const auto* cast = dyn_cast<ImplicitCastExpr>(s); cast != nullptr && cast->getCastKind() == CK_LValueToRValue)
      Add(out, Root(cast->getSubExpr()), false, false, cast->getType()->isPointerType());
    if (const auto* unary = dyn_cast<UnaryOperator>(s); unary != nullptr && unary->isIncrementDecrementOp())
      Add(out, Root(unary->getSubExpr()), true, true);
    if (const auto* binary = dyn_cast<BinaryOperator>(s); binary != nullptr && binary->isAssignmentOp())
      Add(out, Root(binary->getLHS()), true, binary->isCompoundAssignmentOp());
    if (const auto* op = dyn_cast<CXXOperatorCallExpr>(s)) {
      const FunctionDecl* f = op->getDirectCallee();
      std::vector<const Expr*> args(op->arg_begin(), op->arg_end());
      if (args.size() == 1 && (op->getOperator() == OO_Arrow || op->getOperator() == OO_Star))
        Add(out, Root(args[0]), false, false, true);  // a smart pointer or an iterator followed
      else if (isa_and_nonnull<CXXMethodDecl>(f) && !args.empty())
        Call(f, Root(args[0]), llvm::makeArrayRef(args).drop_front(), out);
      else
        Call(f, std::nullopt, args, out);
    } else if (const auto* call = dyn_cast<CXXMemberCallExpr>(s)) {
      if (call->getMethodDecl() != nullptr && IsSmartPointerGet(call->getMethodDecl()))
        Add(out, ObjectArgument(call), false, false, true);
      else
        Call(call->getMethodDecl(), ObjectArgument(call), {call->getArgs(), call->getNumArgs()}, out);
    } else if (const auto* call = dyn_cast<CallExpr>(s)) {
      Call(call->getDirectCallee(), std::nullopt, {call->getArgs(), call->getNumArgs()}, out);
    } else if (const auto* construct = dyn_cast<CXXConstructExpr>(s)) {
      Call(construct->getConstructor(), std::nullopt, {construct->getArgs(), construct->getNumArgs()}, out);
    }
    for (const Stmt* child : s->children()) Collect(child, out);
  }

  ASTContext& context_;
  llvm::DenseMap<const CXXMethodDecl*, bool> accessor_;
  std::map<const FunctionDecl*, Summary> summaries_;
};

// Findings of every translation unit, each location once.
class Report {
 public:
  void Add(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.insert(std::move(line));
  }
  void Failed(const std::string& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_.push_back(file);
  }
  int Print() {
    for (const std::string& line : lines_) llvm::outs() << line << "\n";
    std::sort(failed_.begin(), failed_.end());
    for (const std::string& file : failed_) llvm::errs() << file << ": does not compile, not checked\n";
    return !failed_.empty() ? 3 : lines_.empty() ? 0 : 1;
  }
  std::size_t Count() const { return lines_.size(); }

 private:
  std::mutex mutex_;
  std::set<std::string> lines_;
  std::vector<std::string> failed_;
};

class Finder : public RecursiveASTVisitor<Finder> {
  using Base = RecursiveASTVisitor<Finder>;

 public:
  Finder(ASTContext& context, const std::string& root, Report& report)
      : context_(context), sm_(context.getSourceManager()), root_(root), report_(report), analysis_(context) {}

  bool shouldVisitTemplateInstantiations() const { return true; }

  bool TraverseDecl(Decl* d) {
    if (d != nullptr && !isa<TranslationUnitDecl>(d) && d->getLocation().isValid() &&
        sm_.isInSystemHeader(d->getLocation()))
      return true;
    return Base::TraverseDecl(d);
  }

  bool VisitCallExpr(CallExpr* call) {
    if (isa<UserDefinedLiteral>(call)) return true;
    std::vector<const Expr*> operands;
    std::string what = "arguments";
    std::string name;
    if (const auto* op = dyn_cast<CXXOperatorCallExpr>(call)) {
      name = getOperatorSpelling(op->getOperator());
      switch (op->getOperator()) {
        case OO_LessLess: case OO_GreaterGreater: case OO_Equal: case OO_PlusEqual: case OO_MinusEqual:
        case OO_StarEqual: case OO_SlashEqual: case OO_PercentEqual: case OO_CaretEqual: case OO_AmpEqual:
        case OO_PipeEqual: case OO_LessLessEqual: case OO_GreaterGreaterEqual: case OO_Subscript:
        case OO_ArrowStar: case OO_AmpAmp: case OO_PipePipe: case OO_Comma: case OO_Arrow:
          return true;
        case OO_Call:
          // The object called is sequenced before the arguments.
          for (unsigned i = 1; i < op->getNumArgs(); ++i) operands.push_back(op->getArg(i));
          name = Text(op->getArg(0));
          break;
        default:
          for (unsigned i = 0; i < op->getNumArgs(); ++i) operands.push_back(op->getArg(i));
          what = "operands";
          break;
      }
    } else {
      for (unsigned i = 0; i < call->getNumArgs(); ++i) operands.push_back(call->getArg(i));
      if (const FunctionDecl* f = call->getDirectCallee()) name = f->getNameAsString();
    }
    Check(call->getExprLoc(), operands, what, name);
    return true;
  }

  bool VisitCXXConstructExpr(CXXConstructExpr* construct) {
    if (construct->isListInitialization() || construct->isStdInitListInitialization()) return true;
    std::vector<const Expr*> operands(construct->arg_begin(), construct->arg_end());
    Check(construct->getExprLoc(), operands, "arguments", construct->getConstructor()->getParent()->getNameAsString());
    return true;
  }

  bool VisitBinaryOperator(BinaryOperator* binary) {
    switch (binary->getOpcode()) {
      case BO_Mul: case BO_Div: case BO_Rem: case BO_Add: case BO_Sub: case BO_Cmp: case BO_LT: case BO_GT:
      case BO_LE: case BO_GE: case BO_EQ: case BO_NE: case BO_And: case BO_Xor: case BO_Or:
        Check(binary->getOperatorLoc(), {binary->getLHS(), binary->getRHS()}, "operands",
              binary->getOpcodeStr().str());
        return true;
      default:
        return true;
    }
  }

 private:
  // The project-relative path of the file loc is in, or "" outside the project.
  std::string ProjectPath(SourceLocation loc) {
    const FileID id = sm_.getFileID(loc);
    auto it = paths_.find(id);
    if (it != paths_.end()) return it->second;
    std::string path;
    if (const FileEntry* entry = sm_.getFileEntryForID(id); entry != nullptr && !sm_.isInSystemHeader(loc)) {
      llvm::SmallString<256> real;
      if (!llvm::sys::fs::real_path(entry->getName(), real)) {
        const std::string full = real.str().str();
        if (full.rfind(root_ + "/", 0) == 0) {
          path = full.substr(root_.size() + 1);
          if (path.rfind("build/", 0) == 0) path.clear();
        }
      }
    }
    paths_[id] = path;
    return path;
  }

  std::string Text(const Expr* e) {
    const CharSourceRange range = Lexer::makeFileCharRange(CharSourceRange::getTokenRange(e->getSourceRange()), sm_,
                                                           context_.getLangOpts());
    std::string text = Lexer::getSourceText(range, sm_, context_.getLangOpts()).str();
    std::string out;
    for (char c : text) {
      if (c == '\n' || c == '\t' || c == '\r') c = ' ';
      if (c == ' ' && !out.empty() && out.back() == ' ') continue;
      out += c;
    }
    if (out.empty()) out = "?";
    if (out.size() > 60) out = out.substr(0, 57) + "...";
    return out;
  }

  // Of two conflicting objects, the one that holds the other (the pointer
  // rather than what it points at).
  static const Object& Larger(const Object& a, const Object& b) {
    if (a.Whole() || b.Whole()) return a.Whole() ? a : b;
    if (a.field != b.field) return a.field == nullptr ? a : b;
    return a.pointee ? b : a;
  }

  void Check(SourceLocation loc, const std::vector<const Expr*>& operands, const std::string& what,
             const std::string& name) {
    if (operands.size() < 2 || loc.isInvalid()) return;
    const SourceLocation at = sm_.getFileLoc(loc);
    const std::string path = ProjectPath(at);
    if (path.empty()) return;
    std::vector<Effects> effects;
    bool any = false;
    for (const Expr* e : operands) {
      effects.push_back(analysis_.Of(e));
      for (const auto& [object, effect] : effects.back()) any |= effect.change;
    }
    if (!any) return;
    // Each object changed by one operand and changed or read by another is
    // named once, with the first pair of operands that shows it (as both
    // changing it if they do): name -> (changing operand, other operand, both
    // change). Of two overlapping objects the name is that of the larger.
    using Pair = std::tuple<std::size_t, std::size_t, bool>;
    std::map<std::string, std::pair<Pair, Object>> names;
    for (std::size_t i = 0; i < operands.size(); ++i)
      for (std::size_t j = i + 1; j < operands.size(); ++j) {
        std::map<std::string, std::pair<Pair, Object>> found;
        for (int side = 0; side < 2; ++side) {
          const std::size_t c = side == 0 ? i : j, r = side == 0 ? j : i;
          for (const auto& [a, ea] : effects[c]) {
            if (!ea.change) continue;
            for (const auto& [b, eb] : effects[r]) {
              const bool conflict =
                  eb.change || eb.read ? a.Conflicts(b, eb.change) : a.Conflicts(b, false) && !a.pointee;
              if (!conflict) continue;
              const Object& larger = Larger(a, b);
              const std::string name = larger.Name();
              if (names.count(name) != 0) continue;
              auto [it, inserted] = found.try_emplace(name, Pair{c, r, eb.change}, larger);
              if (!inserted && eb.change && !std::get<2>(it->second.first)) it->second.first = {c, r, true};
            }
          }
        }
        names.insert(found.begin(), found.end());
      }
    if (names.empty()) return;
    // A part of a variable is not named beside all of it.
    std::map<Pair, std::vector<std::string>> pairs;
    for (const auto& [name, entry] : names) {
      const Object& object = entry.second;
      bool within = false;
      for (const auto& [other, otherEntry] : names)
        within |= otherEntry.second.Whole() && otherEntry.second.base == object.base && !object.Whole();
      if (within) continue;
      auto [c, r, both] = entry.first;
      if (both && c > r) std::swap(c, r);
      pairs[{c, r, both}].push_back(name);
    }
    std::string line = path + ":" + std::to_string(sm_.getSpellingLineNumber(at)) + ":" +
                       std::to_string(sm_.getSpellingColumnNumber(at)) + ":";
    const std::string of = name.empty() ? "" : " of `" + name + "`";
    const std::string one = what.substr(0, what.size() - 1);
    bool first = true;
    for (const auto& [pair, objects] : pairs) {
      const auto [c, r, both] = pair;
      std::string list;
      for (const std::string& object : objects) list += (list.empty() ? "`" : ", `") + object + "`";
      line += first ? " " : "; ";
      first = false;
      if (both)
        line += what + " " + std::to_string(std::min(c, r) + 1) + " and " + std::to_string(std::max(c, r) + 1) + of +
                " both change " + list;
      else
        line += one + " " + std::to_string(c + 1) + of + " changes " + list + " and " + one + " " +
                std::to_string(r + 1) + " reads it";
      line += ": `" + Text(operands[std::min(c, r)]) + "` | `" + Text(operands[std::max(c, r)]) + "`";
    }
    report_.Add(line);
  }

  ASTContext& context_;
  SourceManager& sm_;
  const std::string& root_;
  Report& report_;
  Analysis analysis_;
  llvm::DenseMap<FileID, std::string> paths_;
};

class Consumer : public ASTConsumer {
 public:
  Consumer(CompilerInstance& ci, const std::string& root, Report& report) : ci_(ci), root_(root), report_(report) {}

  void HandleTranslationUnit(ASTContext& context) override {
    if (ci_.getDiagnostics().hasErrorOccurred()) return;
    Finder(context, root_, report_).TraverseDecl(context.getTranslationUnitDecl());
  }

  // Bodies of functions in system headers are not parsed: nothing there is
  // checked, and most of the parsing time goes there.
  bool shouldSkipFunctionBody(Decl* d) override {
    return ci_.getSourceManager().isInSystemHeader(d->getLocation());
  }

 private:
  CompilerInstance& ci_;
  const std::string& root_;
  Report& report_;
};

class Action : public ASTFrontendAction {
 public:
  Action(const std::string& root, Report& report) : root_(root), report_(report) {}

  std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance& ci, StringRef) override {
    ci.getFrontendOpts().SkipFunctionBodies = true;
    return std::make_unique<Consumer>(ci, root_, report_);
  }

 private:
  const std::string& root_;
  Report& report_;
};

// A precompiled header of system headers for this front end, at output,
// without the bodies of the functions it can do without.
class HeaderAction : public GeneratePCHAction {
 public:
  explicit HeaderAction(std::string output) : output_(std::move(output)) {}

  bool BeginInvocation(CompilerInstance& ci) override {
    ci.getFrontendOpts().OutputFile = output_;
    ci.getFrontendOpts().SkipFunctionBodies = true;
    return GeneratePCHAction::BeginInvocation(ci);
  }

 private:
  std::string output_;
};

template <typename Make>
class Factory : public tooling::FrontendActionFactory {
 public:
  explicit Factory(Make make) : make_(std::move(make)) {}
  std::unique_ptr<FrontendAction> create() override { return make_(); }

 private:
  Make make_;
};

template <typename Make>
Factory<Make> MakeFactory(Make make) {
  return Factory<Make>(std::move(make));
}

// Arguments for this front end: its own precompiled headers in place of the
// build's (pch maps one to the other), no sanitizers, no warnings, the given
// resource directory.
tooling::ArgumentsAdjuster Adjust(const std::string& resourceDir, const std::map<std::string, std::string>& pch) {
  return [resourceDir, &pch](const tooling::CommandLineArguments& args, StringRef) {
    tooling::CommandLineArguments out;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "-Xclang" && i + 3 < args.size() && args[i + 1] == "-include-pch") {
        auto it = pch.find(args[i + 3]);
        if (it != pch.end()) out.insert(out.end(), {"-Xclang", "-include-pch", "-Xclang", it->second});
        i += 3;
        continue;
      }
      if (a == "-Xclang" && i + 1 < args.size() && args[i + 1] == "-emit-pch") {
        ++i;
        continue;
      }
      if (a.rfind("-fsanitize", 0) == 0 || a.rfind("-fno-sanitize", 0) == 0 || a.rfind("-Werror", 0) == 0 ||
          a == "-Winvalid-pch" || a == "-fpch-instantiate-templates")
        continue;
      out.push_back(a);
    }
    out.push_back("-w");
    out.push_back("-resource-dir=" + resourceDir);
    return out;
  };
}

// The output (-o) of a compile command, absolute.
std::string OutputOf(const tooling::CompileCommand& command) {
  const std::vector<std::string>& args = command.CommandLine;
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "-o") {
      llvm::SmallString<256> path(args[i + 1]);
      llvm::sys::fs::make_absolute(command.Directory, path);
      return path.str().str();
    }
  return "";
}

// Runs work(k) for k in [0, count) on up to jobs threads.
template <typename Work>
void Parallel(std::size_t count, unsigned jobs, Work work) {
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < std::min<std::size_t>(jobs, count); ++w)
    workers.emplace_back([&] {
      for (std::size_t k = next++; k < count; k = next++) work(k);
    });
  for (std::thread& t : workers) t.join();
}

int Usage() {
  llvm::errs() << "usage: argument-order --root DIR --resource-dir DIR --work DIR [-j N] BUILD_DIR [SOURCE...]\n"
                  "       argument-order --root DIR --resource-dir DIR --file SOURCE [ARG...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, resourceDir, workDir, buildDir, file;
  std::vector<std::string> fileArgs;
  std::set<std::string> only;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--root" && i + 1 < argc) {
      root = argv[++i];
    } else if (a == "--resource-dir" && i + 1 < argc) {
      resourceDir = argv[++i];
    } else if (a == "--work" && i + 1 < argc) {
      workDir = argv[++i];
    } else if (a == "-j" && i + 1 < argc) {
      jobs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--file" && i + 1 < argc) {
      file = argv[++i];
      for (++i; i < argc; ++i) fileArgs.push_back(argv[i]);
    } else if (buildDir.empty() && a[0] != '-') {
      buildDir = a;
    } else if (a[0] != '-') {
      llvm::SmallString<256> real;
      if (llvm::sys::fs::real_path(a, real)) {
        llvm::errs() << a << ": no such file\n";
        return 2;
      }
      only.insert(real.str().str());
    } else {
      return Usage();
    }
  }
  if (root.empty() || resourceDir.empty() || buildDir.empty() == file.empty() ||
      (!buildDir.empty() && workDir.empty()))
    return Usage();
  llvm::SmallString<256> realRoot;
  if (llvm::sys::fs::real_path(root, realRoot)) {
    llvm::errs() << root << ": no such folder\n";
    return 2;
  }
  root = realRoot.str().str();

  Report report;
  auto check = MakeFactory([&] { return std::make_unique<Action>(root, report); });
  const std::map<std::string, std::string> none;
  if (!file.empty()) {
    std::vector<std::string> args = {"-std=c++20"};
    args.insert(args.end(), fileArgs.begin(), fileArgs.end());
    tooling::FixedCompilationDatabase db(".", args);
    tooling::ClangTool tool(db, {file});
    tool.appendArgumentsAdjuster(Adjust(resourceDir, none));
    if (tool.run(&check) != 0) report.Failed(file);
    return report.Print();
  }

  std::string error;
  std::unique_ptr<tooling::CompilationDatabase> db = tooling::CompilationDatabase::loadFromDirectory(buildDir, error);
  if (db == nullptr) {
    llvm::errs() << error << "\n";
    return 2;
  }
  if (std::error_code e = llvm::sys::fs::create_directories(workDir)) {
    llvm::errs() << workDir << ": " << e.message() << "\n";
    return 2;
  }
  llvm::SmallString<256> work(workDir);
  llvm::sys::fs::make_absolute(work);
  // The build's precompiled headers that the translation units include
  // (-include-pch) are made anew for this front end, once each.
  std::vector<std::string> files, headerSources;
  std::map<std::string, std::string> pch, headerOutput;  // build's -> own; source -> own
  std::map<std::string, std::string> pchSource;             // build's -> source
  std::set<std::string> used;
  for (const tooling::CompileCommand& command : db->getAllCompileCommands()) {
    if (StringRef(command.Filename).endswith("cmake_pch.hxx.cxx")) {
      pchSource[OutputOf(command)] = command.Filename;
    } else if (only.empty() || only.count(command.Filename) != 0) {
      files.push_back(command.Filename);
      const std::vector<std::string>& args = command.CommandLine;
      for (std::size_t i = 0; i + 3 < args.size(); ++i)
        if (args[i] == "-Xclang" && args[i + 1] == "-include-pch") used.insert(args[i + 3]);
    }
  }
  for (const std::string& output : used) {
    auto it = pchSource.find(output);
    if (it == pchSource.end()) continue;  // left as it is
    const std::string own = (work + "/" + std::to_string(pch.size()) + ".pch").str();
    pch[output] = own;
    headerOutput[it->second] = own;
    headerSources.push_back(it->second);
  }
  auto adjust = Adjust(resourceDir, pch);
  Parallel(headerSources.size(), jobs, [&](std::size_t k) {
    auto make = MakeFactory([&] { return std::make_unique<HeaderAction>(headerOutput[headerSources[k]]); });
    // A file system of its own: the shared one changes the process's working
    // directory.
    tooling::ClangTool tool(*db, {headerSources[k]}, std::make_shared<PCHContainerOperations>(),
                            llvm::vfs::createPhysicalFileSystem());
    tool.appendArgumentsAdjuster(adjust);
    if (tool.run(&make) != 0) report.Failed(headerSources[k]);
  });
  Parallel(files.size(), jobs, [&](std::size_t k) {
    tooling::ClangTool tool(*db, {files[k]}, std::make_shared<PCHContainerOperations>(),
                            llvm::vfs::createPhysicalFileSystem());
    tool.appendArgumentsAdjuster(adjust);
    if (tool.run(&check) != 0) report.Failed(files[k]);
  });
  const int status = report.Print();
  llvm::outs().flush();
  llvm::errs() << files.size() << " translation units, " << report.Count() << " findings\n";
  return status;
}
