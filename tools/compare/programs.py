#!/usr/bin/env python3
"""Writes a random script program to standard output, the same one for the same
kind and seed. Kinds:
  numbers  ints, chars, doubles and bools in operator trees, arrays with computed
           indexes, nested if/for, calls that read their callers' locals, built-ins
  objects  new/delete, virtual calls through base pointers, destructors that print,
           locals of class type, pointers copied between array slots
  calls    recursion, globals and callers' locals read and written from calls,
           reference parameters, arguments of every type, string and maths built-ins
  intcalls int functions with int parameters and locals (also in nested blocks),
           if/else chains with returns in branches, bounded recursion, calls among
           them, names read from the caller or the globals, / and % by values that
           may be 0, built-ins, now and then an endless recursion
  loops    top-level and nested for/while loops over int and double globals and int
           arrays: assignments, ++/--, if/else chains, blocks, break/continue, / and
           % by values that may be 0, indexes that may leave the array, a const
           assigned and a reference used in loops, int and double variables as
           conditions, strings built in loops, calls of small recursive int
           functions and of natives, loops in functions (some ending the body
           without a return) and in methods, a loop ending the script
Usage: programs.py KIND SEED
       programs.py --kinds       (lists the kinds, one a line)
"""
import random
import sys


def numbers(rnd):
    names = ['a', 'b', 'c', 'd']

    def expr(depth, names):
        if depth <= 0 or rnd.random() < 0.3:
            k = rnd.random()
            if k < 0.4:
                return rnd.choice(names)
            if k < 0.55:
                index = ('(((%s) %% 5) + 5) %% 5' % rnd.choice(names)) if rnd.random() < 0.5 else str(rnd.randint(0, 4))
                return 'arr[%s]' % index
            if k < 0.65:
                return "'%s'" % rnd.choice('aZ0')
            if k < 0.72:
                return '%d.5' % rnd.randint(0, 3)
            if k < 0.8 and depth > 0:
                return 'f%d(%s)' % (rnd.randint(0, 1), expr(depth - 1, names))
            if k < 0.85:
                return rnd.choice(['sqrt(%s)', 'fabs(%s)']) % expr(depth - 1, names)
            return str(rnd.randint(-3, 9))
        if rnd.random() < 0.15:
            return '(%s %s %d)' % (expr(depth - 1, names), rnd.choice(['/', '%']), rnd.choice([2, 3, -4, 7]))
        op = rnd.choice(['+', '-', '*', '+', '-', '<', '>', '==', '!=', '<=', '>=', '&&', '||', '&', '|', '<<', '>>'])
        if op in ('<<', '>>'):
            return '(%s %s %d)' % (expr(depth - 1, names), op, rnd.randint(0, 3))
        return '(%s %s %s)' % (expr(depth - 1, names), op, expr(depth - 1, names))

    def stmt(depth, names, in_function=False):
        r = rnd.random()
        v = rnd.choice(names)
        if r < 0.35:
            return '%s = %s;' % (v, expr(2, names))
        if r < 0.45:
            return 'arr[(((%s) %% 5) + 5) %% 5] = %s;' % (rnd.choice(names), expr(2, names))
        if r < 0.55:
            return '%s++;' % v
        if r < 0.65 and depth > 0:
            return 'if (%s) { %s } else { %s }' % (expr(2, names), stmt(depth - 1, names, in_function),
                                                   stmt(depth - 1, names, in_function))
        if r < 0.75 and depth > 0:
            return 'for (i%d = 0; i%d < %d; i%d++) { %s %s }' % (depth, depth, rnd.randint(0, 4), depth,
                                                              stmt(depth - 1, names, in_function),
                                                              stmt(depth - 1, names, in_function))
        if r < 0.8 and in_function:
            return 'if (%s) return %s;' % (expr(1, names), expr(1, names))
        if r < 0.9:
            return '__println("" + %s);' % expr(2, names)
        return '{ int %s = %s; %s }' % (v, expr(1, names), stmt(depth - 1, names, in_function) if depth > 0 else '')

    out = ['int arr[5];']
    for v in names:
        out.append('%s %s = %d;' % (rnd.choice(['int', 'int', 'int', 'char', 'double', 'bool']), v, rnd.randint(-2, 5)))
    out.append('int i1; int i2; int i3;')
    for number in range(2):
        body = ' '.join(stmt(1, ['a', 'b', 'x'], True) for _ in range(2)) if number == 0 else 'b = b + 1;'
        out.append('int f%d(int x) { int a = x; %s return %s; }' % (number, body, expr(2, ['a', 'x', 'c'])))
    for _ in range(8):
        out.append(stmt(2, names))
    out.append('__println("" + a + " " + b + " " + c + " " + d + " " + arr[0] + arr[1] + arr[2] + arr[3] + arr[4]);')
    return out


def objects(rnd):
    out = ['class P { public: int v; P(int x) { v = x; __println("P" + v); } virtual int get() { return v; } '
           '~P() { __println("~P" + v); } };',
           'class Q : public P { public: int w; Q(int x) : P(x) { w = x * 2; } virtual int get() { return w + v; } '
           '~Q() { __println("~Q" + w); } };',
           'class R { public: int z; };',
           'P* ps[4];', 'R* rs[3];', 'int i; int s = 0;',
           'ps[0] = new P(1); ps[1] = new Q(2); ps[2] = new P(3); ps[3] = new Q(4);',
           'rs[0] = new R; rs[1] = new R; rs[2] = new R; rs[0]->z = 1; rs[1]->z = 2; rs[2]->z = 3;']
    for _ in range(14):
        r = rnd.random()
        k = rnd.randint(0, 3)
        j = rnd.randint(0, 2)
        if r < 0.28:
            out.append('ps[%d] = new %s(%d);' % (k, rnd.choice(['P', 'Q']), rnd.randint(0, 9)))
        elif r < 0.31:
            out.append('delete ps[%d]; ps[%d] = new P(7);' % (k, k))
        elif r < 0.45:
            out.append('s = s + ps[%d]->get();' % k)
        elif r < 0.55:
            out.append('rs[%d] = new R; rs[%d]->z = %d;' % (j, j, rnd.randint(0, 9)))
        elif r < 0.62:
            out.append('delete rs[%d]; rs[%d] = new R; rs[%d]->z = 5;' % (j, j, j))
        elif r < 0.7:
            out.append('s = s + rs[%d]->z;' % j)
        elif r < 0.8:
            out.append('for (i = 0; i < 3; i++) { P* t = new Q(i + %d); s = s + t->get(); delete t; }' % rnd.randint(0, 5))
        elif r < 0.88:
            out.append('{ P loc(%d); s = s + loc.get(); }' % rnd.randint(0, 5))
        elif r < 0.94:
            out.append('ps[%d] = ps[%d];' % (k, rnd.randint(0, 3)))
        else:
            out.append('__println("s=" + s);')
    out.append('__println("s=" + s);')
    return out


def calls(rnd):
    types = ['int', 'double', 'char', 'bool', 'string']

    def literal(kind):
        return {'int': str(rnd.randint(-5, 9)), 'double': '%d.25' % rnd.randint(0, 5),
                'char': "'%s'" % rnd.choice('abz'), 'bool': rnd.choice(['true', 'false']),
                'string': '"%s"' % rnd.choice(['ab', 'xyz', '3', ''])}[kind]

    out = ['int g = 1; string gs = "q"; double gd = 0.5;',
           'int leaf(int n) { g = g + n; return g + cl; }',
           'int mid(int n, string s) { int cl = n * 2; if (n > 0) return leaf(n) + mid(n - 1, s) + string_length(s); '
           'return leaf(0); }',
           'double md(double x, int y) { double r = x * y; gd = gd + r; return fabs(r - 1) + sqrt(fabs(x)); }',
           'string st(string a, char c) { return a + c + string_length(a); }',
           'int rc(int& r, int v) { r = r + v; return r; }',
           'int cl = 100;']
    for _ in range(12):
        r = rnd.random()
        if r < 0.2:
            out.append('__println("" + mid(%d, %s));' % (rnd.randint(0, 4), literal(rnd.choice(types))))
        elif r < 0.35:
            out.append('__println("" + md(%s, %s));' % (literal(rnd.choice(types)),
                                                        literal(rnd.choice(['int', 'char', 'bool', 'double']))))
        elif r < 0.5:
            out.append('__println(st(%s, %s));' % (literal(rnd.choice(types)), literal(rnd.choice(['char', 'int']))))
        elif r < 0.6:
            out.append('{ int cl = %d; __println("" + leaf(%d) + " " + g); }' % (rnd.randint(0, 9), rnd.randint(0, 3)))
        elif r < 0.7:
            out.append('__println("" + rc(g, %d) + " " + g);' % rnd.randint(-2, 2))
        elif r < 0.8:
            out.append('__println("" + string_at(gs + "abc", %d) + string_find("hello", %s) + string_substr("abcdef", %d, %d));'
                       % (rnd.randint(0, 3), literal(rnd.choice(['string', 'char'])), rnd.randint(0, 4), rnd.randint(0, 3)))
        elif r < 0.9:
            out.append('for (cl = 0; cl < %d; cl++) { g = g + leaf(cl %% 3); }' % rnd.randint(0, 4))
        else:
            out.append('__println("" + %s(%s));' % (rnd.choice(['sqrt', 'fabs', 'sin', 'cos']), literal(rnd.choice(types))))
    out.append('__println("" + g + " " + gd + " " + cl);')
    return out


def intcalls(rnd):
    # Function i may call the functions before it and itself; its first parameter n
    # bounds its own recursion (each call passes n - 1 and n <= 0 returns), and calls of
    # other functions pass a small constant there, so every program ends quickly.
    count = rnd.randint(2, 5)
    arity = [rnd.randint(0, 4) for _ in range(count)]
    out = ['int g = %d;' % rnd.randint(-3, 7), 'int t = %d;' % rnd.randint(0, 5)]

    def call(i, names, depth, own=None):
        args = []
        for k in range(arity[i]):
            if k == 0:
                args.append('n - 1' if own == i else str(rnd.randint(-1, 3)))
            else:
                args.append(expr(depth - 1, names, own))
        return 'f%d(%s)' % (i, ', '.join(args))

    def expr(depth, names, own=None):
        if depth <= 0 or rnd.random() < 0.25:
            k = rnd.random()
            if k < 0.55 and names:
                return rnd.choice(names)
            if k < 0.65:
                return rnd.choice(['g', 't'])
            if k < 0.7:
                return rnd.choice(['2147483647', '(0 - 2147483647 - 1)'])
            return str(rnd.randint(-4, 9))
        r = rnd.random()
        if r < 0.12 and own is not None:
            callee = rnd.randint(0, own)
            if callee != own or arity[own] > 0:
                return call(callee, names, depth, own)
        if r < 0.17:
            return '(%s %s %s)' % (expr(depth - 1, names, own), rnd.choice(['/', '%']),
                                   expr(depth - 1, names, own) if rnd.random() < 0.15 else
                                   '(%s * %s + 1)' % ((expr(0, names, own),) * 2))
        if r < 0.22:
            return rnd.choice(['-(%s)', '!%s', '(%s)']) % expr(depth - 1, names, own)
        if r < 0.25:
            return rnd.choice(['fabs(%s)', 'string_length("" + %s)']) % expr(depth - 1, names, own)
        op = rnd.choice(['+', '-', '*', '+', '-', '*', '<', '>', '<=', '>=', '==', '!=', '&&', '||'])
        return '(%s %s %s)' % (expr(depth - 1, names, own), op, expr(depth - 1, names, own))

    def stmts(depth, names, own, local):
        body = []
        declared = set()
        for _ in range(rnd.randint(1, 3)):
            r = rnd.random()
            if r < 0.3:
                name = '%s%d' % (local, len(names))
                body.append('int %s = %s;' % (name, expr(2, names, own)))
                names = names + [name]
            elif r < 0.35 and 't' not in declared:
                declared.add('t')
                body.append('int t = %s;' % expr(1, names, own))
                names = names + ['t']
            elif r < 0.5 and len(names) > 1:
                body.append('%s = %s;' % (rnd.choice(names[1:] if names[0] == 'n' else names), expr(2, names, own)))
            elif r < 0.55:
                body.append('g = g + %s;' % expr(1, names, own))
            elif r < 0.75 and depth > 0:
                chain = 'if (%s) { %s }' % (expr(2, names, own), stmts(depth - 1, names, own, local + 'a'))
                for _ in range(rnd.randint(0, 2)):
                    chain += ' else if (%s) { %s }' % (expr(2, names, own), stmts(depth - 1, names, own, local + 'b'))
                if rnd.random() < 0.6:
                    chain += ' else { %s }' % stmts(depth - 1, names, own, local + 'c')
                body.append(chain)
            elif r < 0.85 and depth > 0:
                body.append('{ %s }' % stmts(depth - 1, names, own, local + 'd'))
            elif r < 0.95:
                body.append('if (%s) return %s;' % (expr(1, names, own), expr(2, names, own)))
            else:
                body.append('%s;' % expr(2, names, own))
        return ' '.join(body)

    for i in range(count):
        params = ['n'] + ['p%d' % k for k in range(1, arity[i])] if arity[i] else []
        guard = 'if (n <= 0) return %s; ' % expr(1, params) if params else ''
        tail = 'return %s;' % expr(2, params + ['v'], i if params else None)
        out.append('int f%d(%s) { %sint v = %s; %s %s }' % (
            i, ', '.join('int ' + p for p in params) or rnd.choice(['', 'void']), guard,
            expr(2, params, i if params else None), stmts(2, params + ['v'], i if params else None, 'l'),
            tail if rnd.random() < 0.9 else ''))
    out.append('int forever(int n) { int m = n + 1; return forever(m) + 1; }')

    def main_call():
        i = rnd.randint(0, count - 1)
        return 'f%d(%s)' % (i, ', '.join([str(rnd.randint(0, 5))] + [expr(1, []) for _ in range(arity[i] - 1)])
                            if arity[i] else '')
    for _ in range(rnd.randint(4, 9)):
        r = rnd.random()
        if r < 0.5:
            out.append('__println("" + %s);' % main_call())
        elif r < 0.6:
            out.append('%s;' % main_call())
        elif r < 0.75:
            out.append('{ int t = %d; __println("t " + %s + " " + t); }' % (rnd.randint(-5, 5), main_call()))
        elif r < 0.9:
            out.append('{ int i; int s = 0; for (i = 0; i < %d; i++) s = s + %s; __println("s " + s); }'
                       % (rnd.randint(1, 4), main_call()))
        else:
            out.append('__println("" + (%s %s %s));' % (main_call(), rnd.choice(['+', '*', '<', '&&', '||']), main_call()))
    if rnd.random() < 0.08:
        out.append('__println("" + forever(0));')
    out.append('__println("g " + g + " t " + t);')
    return out


def loops(rnd):
    # Every loop runs a bounded number of passes: a for loop steps its own counter
    # (i1, i2, ... by nesting depth, never assigned in its body) towards a small
    # bound; a while loop and a loop whose condition is a variable (q1.. ints,
    # h1.. doubles) count their variable down or up as the first statement of the
    # body, so no continue skips it. Calls from loops go to functions whose
    # recursion is bounded by their first parameter.
    arrays = {'a': 5, 'b': 3}
    small = []   # (name, arity) of the small int functions, no loops inside

    def index(size, ctx):
        r = rnd.random()
        if r < 0.03:
            return expr(1, ctx, False)
        if r < 0.08 and ctx['counters']:
            return '%s + %d' % (rnd.choice(ctx['counters']), rnd.randint(-1, size - 2))
        if r < 0.3:
            return str(rnd.randint(0, size - 1))
        return '((%s) %% %d + %d) %% %d' % (expr(1, ctx, False), size, size, size)

    def element(ctx):
        name = rnd.choice(sorted(arrays))
        return '%s[%s]' % (name, index(arrays[name], ctx))

    def divisor(ctx, doubles):
        r = rnd.random()
        if r < 0.12:
            return expr(1, ctx, doubles)
        if r < 0.5:
            return str(rnd.choice([2, 3, -4, 7]))
        return '(%s %% 4 + 5)' % rnd.choice(ctx['ints'])

    def call(ctx, depth):
        choices = [] if ctx.get('methods') else [f for f in small if f[0] != ctx.get('own')]
        choices += ctx.get('callable', [])
        if ctx.get('own_arity') and ctx.get('own') and rnd.random() < 0.5:
            return '%s(n - 1%s)' % (ctx['own'], ''.join(', ' + expr(depth - 1, ctx, False)
                                                      for _ in range(ctx['own_arity'] - 1)))
        if not choices:
            return str(rnd.randint(0, 3))
        name, arity = rnd.choice(choices)
        args = [str(rnd.randint(-1, 3))] + [expr(depth - 1, ctx, rnd.random() < 0.2) for _ in range(arity - 1)]
        return '%s(%s)' % (name, ', '.join(args))

    def leaf(ctx, doubles):
        k = rnd.random()
        if k < 0.45:
            return rnd.choice(ctx['ints'] + ctx['counters'])
        if k < 0.6 and doubles and ctx['doubles']:
            return rnd.choice(ctx['doubles'])
        if k < 0.72 and ctx['arrays']:
            return element(ctx)
        if k < 0.78 and doubles:
            return rnd.choice(['0.5', '1.25', '2.75', '(-0.5)'])
        if k < 0.8:
            return rnd.choice(['2147483647', '(0 - 2147483647 - 1)'])
        return str(rnd.randint(0, 9)) if rnd.random() < 0.8 else '(-%d)' % rnd.randint(1, 3)

    def expr(depth, ctx, doubles=True):
        if depth <= 0 or rnd.random() < 0.3:
            return leaf(ctx, doubles)
        r = rnd.random()
        if r < 0.1:
            return '(%s %s %s)' % (expr(depth - 1, ctx, doubles), rnd.choice(['/', '%', '/']), divisor(ctx, doubles))
        if r < 0.17:
            return rnd.choice(['-(%s)', '!(%s)', '-%s']) % expr(depth - 1, ctx, doubles)
        if r < 0.22:
            return call(ctx, depth)
        if r < 0.25:
            return rnd.choice(['fabs(%s)', 'string_length("" + %s)']) % expr(depth - 1, ctx, doubles)
        op = rnd.choice(['+', '-', '*', '+', '-', '*', '<', '>', '<=', '>=', '==', '!=', '&&', '||', '&', '|'])
        if op in ('&', '|') and rnd.random() < 0.8:
            doubles = False
        return '(%s %s %s)' % (expr(depth - 1, ctx, doubles), op, expr(depth - 1, ctx, doubles))

    def assignment(ctx):
        r = rnd.random()
        if r < 0.45:
            return '%s = %s;' % (rnd.choice(ctx['lvalues']), expr(2, ctx))
        if r < 0.6 and ctx['doubles']:
            return '%s = %s;' % (rnd.choice(ctx['doubles']), expr(2, ctx))
        if r < 0.8 and ctx['arrays']:
            return '%s = %s;' % (element(ctx), expr(2, ctx))
        if r < 0.85 and ctx['arrays']:
            return rnd.choice(['%s++;', '--%s;']) % element(ctx)
        return rnd.choice(['%s++;', '--%s;', '%s--;', '++%s;']) % rnd.choice(ctx['lvalues'] + ctx['doubles'])

    def body(depth, ctx, count):
        return ' '.join(statement(depth, ctx) for _ in range(count))

    def statement(depth, ctx):
        r = rnd.random()
        if r < 0.4:
            return assignment(ctx)
        if r < 0.52 and depth > 0:
            chain = 'if (%s) { %s }' % (expr(2, ctx), body(depth - 1, ctx, rnd.randint(1, 2)))
            for _ in range(rnd.randint(0, 2)):
                chain += ' else if (%s) %s' % (expr(2, ctx), statement(depth - 1, ctx))
            if rnd.random() < 0.5:
                chain += ' else { %s }' % body(depth - 1, ctx, rnd.randint(1, 2))
            return chain
        if r < 0.58 and depth > 0:
            return '{ %s }' % body(depth - 1, ctx, rnd.randint(1, 3))
        if r < 0.7 and depth > 0 and ctx['level'] < 3 and not ctx.get('noloop'):
            return loop(depth - 1, ctx)
        if r < 0.76 and ctx['level'] > 0:
            return 'if (%s) %s;' % (expr(1, ctx), rnd.choice(['break', 'continue', 'break']))
        if r < 0.79 and ctx.get('const'):
            return '%s = %s;' % (ctx['const'], expr(1, ctx))
        if r < 0.84 and ctx.get('string'):
            return '%s = %s + %s;' % (ctx['string'], ctx['string'],
                                      rnd.choice(['"."', expr(1, ctx), '"," + %s' % expr(1, ctx)]))
        if r < 0.88:
            return '%s;' % call(ctx, 2)
        if r < 0.9 and ctx.get('returns'):
            return 'if (%s) return %s;' % (expr(1, ctx), expr(2, ctx))
        return assignment(ctx)

    def loop(depth, ctx):
        level = ctx['level'] + 1
        inner = dict(ctx, level=level)
        counter = 'i%d' % level
        r = rnd.random()
        n = rnd.randint(0, 5)
        if r < 0.55:
            inner['counters'] = ctx['counters'] + [counter]
            if rnd.random() < 0.7:
                head = 'for (%s = %d; %s < %d; %s++)' % (counter, rnd.randint(-1, 1), counter, n, counter)
            else:
                head = 'for (%s = %d; %s > %d; --%s)' % (counter, n, counter, rnd.randint(-1, 1), counter)
            if rnd.random() < 0.3:
                return '%s %s' % (head, statement(depth, inner))
            return '%s { %s }' % (head, body(depth, inner, rnd.randint(1, 3)))
        if r < 0.7:
            # a for loop whose condition is an int or a double variable
            if rnd.random() < 0.5:
                var, start, step = 'q%d' % level, str(n), 'q%d--;' % level
            else:
                var, start, step = 'h%d' % level, '%d.5' % n, 'h%d = h%d - 0.5;' % (level, level)
            inner['counters'] = ctx['counters'] + [counter, var]
            return '%s = %s; for (%s = 0; %s; %s++) { %s %s }' % (var, start, counter, var, counter, step,
                                                                 body(depth, inner, rnd.randint(1, 2)))
        if r < 0.88:
            var = 'w%d' % level
            inner['counters'] = ctx['counters'] + [var]
            return '%s = 0; while (%s < %d) { %s++; %s }' % (var, var, n, var, body(depth, inner, rnd.randint(1, 3)))
        var = 'q%d' % level
        inner['counters'] = ctx['counters'] + [var]
        return '%s = %d; while (%s) { --%s; %s }' % (var, n, var, var, body(depth, inner, rnd.randint(1, 2)))

    def loop_locals():
        return 'int i1; int i2; int i3; int w1; int w2; int w3; int q1; int q2; int q3; ' \
               'double h1; double h2; double h3;'

    out = ['int x = %d; int y = %d; int z = %d;' % (rnd.randint(-3, 9), rnd.randint(-3, 9), rnd.randint(0, 4)),
           'double d = %d.25; double e = %d.5;' % (rnd.randint(-2, 3), rnd.randint(0, 3)),
           'int a[5]; int b[3];',
           'const int c = %d;' % rnd.randint(0, 5),
           'int& r = %s;' % rnd.choice(['x', 'y']),
           'string s = "";',
           loop_locals()]
    main = {'ints': ['x', 'y', 'z', 'r', 'c'], 'lvalues': ['x', 'y', 'z', 'r'], 'doubles': ['d', 'e'],
            'counters': [], 'arrays': True, 'level': 0, 'const': 'c', 'string': 's'}

    # small int functions: bounded recursion over n, locals, no loops
    for number in range(rnd.randint(1, 3)):
        arity = rnd.randint(1, 3)
        name = 'f%d' % number
        params = ['n'] + ['p%d' % k for k in range(1, arity)]
        ctx = {'ints': params + ['v', 'x'], 'lvalues': ['v'] + params[1:], 'doubles': [], 'counters': [],
               'arrays': False, 'level': 0, 'own': name, 'own_arity': arity, 'returns': True,
               'noloop': True}
        out.append('int %s(%s) { if (n <= 0) return %s; int v = %s; %s return %s; }' % (
            name, ', '.join('int ' + p for p in params), expr(1, dict(ctx, ints=params, own=None, own_arity=0), False),
            expr(2, dict(ctx, ints=params + ['x']), False), body(1, ctx, rnd.randint(1, 2)), expr(2, ctx, False)))
        small.append((name, arity))

    # functions with loops over their locals and the globals; some end with a loop
    looping = []
    for number in range(rnd.randint(1, 2)):
        name = 'g%d' % number
        ctx = {'ints': ['n', 'l', 'x', 'c'], 'lvalues': ['l', 'x'], 'doubles': ['dl', 'd'], 'counters': [],
               'arrays': True, 'level': 0, 'returns': True, 'string': 'sl'}
        ends_in_loop = rnd.random() < 0.35
        tail = '' if ends_in_loop else ' return %s;' % expr(2, ctx)
        out.append('int %s(int n) { int l = %d; double dl = 0.5; string sl = ""; %s %s %s%s }' % (
            name, rnd.randint(-2, 4), loop_locals(), body(1, ctx, rnd.randint(0, 2)), loop(2, ctx), tail))
        looping.append((name, 1))
    main['callable'] = looping

    # a class whose methods loop over a field and call a method named like f0
    method = {'ints': ['n', 'm', 'x'], 'lvalues': ['m', 'x'], 'doubles': ['d'], 'counters': [],
              'arrays': False, 'level': 0, 'returns': True, 'callable': [('f0', 1)], 'methods': True}
    out.append('class K { public: int m; int f0(int n) { return n * 3 - m; } '
               'int run(int n) { %s %s return m; } int tail(int n) { %s %s } };' % (
                   loop_locals(), loop(2, method), loop_locals(), loop(1, method)))
    out.append('K k; k.m = %d;' % rnd.randint(-2, 3))

    def show(tag):
        return '__println("%s " + x + " " + y + " " + z + " " + r + " " + c + " " + d + " " + e + " " + ' \
               'a[0] + "," + a[1] + "," + a[2] + "," + a[3] + "," + a[4] + " " + b[0] + "," + b[1] + "," + b[2] + ' \
               '" " + string_length(s) + " " + s);' % tag

    items = rnd.randint(3, 7)
    for number in range(items):
        r = rnd.random()
        if r < 0.7:
            out.append(loop(rnd.randint(1, 3), main))
            if number < items - 1 or rnd.random() < 0.6:
                out.append(show('L%d' % number))
        elif r < 0.8:
            out.append('__println("m " + k.run(%d) + " " + k.tail(%d) + " " + k.m);' % (rnd.randint(0, 4),
                                                                                    rnd.randint(0, 3)))
        elif r < 0.9 and looping:
            out.append('__println("g " + %s(%d));' % (rnd.choice(looping)[0], rnd.randint(0, 4)))
        else:
            out.append('__println("f " + %s);' % call(main, 2))
    if rnd.random() < 0.05:
        out.append('return x;')
    return out


KINDS = {'numbers': numbers, 'objects': objects, 'calls': calls, 'intcalls': intcalls, 'loops': loops}

if __name__ == '__main__':
    if sys.argv[1:] == ['--kinds']:
        print('\n'.join(KINDS))
        sys.exit(0)
    if len(sys.argv) != 3 or sys.argv[1] not in KINDS:
        sys.exit(__doc__)
    print('\n'.join(KINDS[sys.argv[1]](random.Random(int(sys.argv[2])))))
