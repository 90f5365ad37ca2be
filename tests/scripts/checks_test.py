#!/usr/bin/env python3
"""The house-rule checks refuse a planted violation with their message, and pass the fixed form.

Each case writes a tiny tree (a library or two under app/ and platform/) into a temporary folder,
runs one check there and compares its exit code and output. Usage: checks_test.py SCRIPTS_DIR
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else "scripts").resolve()

LIB = """halvio_add_library({name}
    SOURCES ${{_sources}}
    LIBS {libs})
"""


def write(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def run(check, files, *args):
    """Exit code and output of scripts/checks/<check> on a tree of `files`."""
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        write(root, files)
        done = subprocess.run([str(SCRIPTS / "checks" / check), *args], cwd=root,
                              capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout + done.stderr


def libraries(**links):
    """app/<area> libraries, each linking the names given: libraries(a="halvio_app_b")."""
    files = {}
    for area, libs in links.items():
        files[f"app/{area}/CMakeLists.txt"] = LIB.format(name=f"halvio_app_{area}", libs=libs)
    return files


class StyleSheets(unittest.TestCase):
    CASES = [
        # (name, statement, refused, message)
        ("hex colour", 'label->setStyleSheet(u"color: #E53935;"_s);', True,
         "style sheet text with its own colour #E53935"),
        ("colour given whole to arg",
         'box->setStyleSheet(u"background: %1;"_s.arg(dark ? u"#2A2A2A"_s : u"#F2F2F2"_s));',
         True, "own colour #2A2A2A"),
        ("rgba of numbers", 'veil->setStyleSheet(u"background: rgba(0,0,0,138);"_s);', True,
         "own colour rgba(0,0,0,138)"),
        ("colour name", 'chip->setStyleSheet(u"QLabel { color: white; }"_s);', True,
         "own colour white"),
        ("text size", 'title->setStyleSheet(u"font-size: 18px; font-weight: bold;"_s);', True,
         "own pixel size font-size"),
        ("over two lines", 'card->setStyleSheet(\n    u"#card { border: 1px solid "\n'
         '    u"#E0E0E0; }"_s);', True, "own colour #E0E0E0"),
        ("theme colour and radius",
         'box->setStyleSheet(u"#box { background: %1; border-radius: 12px; padding: 8px; }"_s'
         '.arg(AppTheme::css(box, u"subtleFill"_s)));', False, ""),
        ("object name that reads as hex", 'w->setStyleSheet(u"#face { background: %1; }"_s);',
         False, ""),
        ("zero width", 'b->setStyleSheet(u"QToolButton::menu-indicator { width: 0px; }"_s);',
         False, ""),
    ]

    def test_cases(self):
        for name, statement, refused, message in self.CASES:
            with self.subTest(name):
                source = "void f() {\n" + statement + "\n}\n"
                code, out = run("style-sheets", {"app/a/w.cpp": source})
                self.assertEqual(code, 1 if refused else 0, out)
                if refused:
                    self.assertIn("app/a/w.cpp:2: ", out)
                    self.assertIn(message, out)
                    self.assertIn("take colours from the theme", out)

    def test_theme_sources_build_the_sheets(self):
        theme = 'void f() { w->setStyleSheet(u"color:#E53935;"_s); }\n'
        code, out = run("style-sheets", {"app/core/app_theme.cpp": theme})
        self.assertEqual(code, 0, out)


class AreaIncludes(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (name, links of a, include in app/a, refused)
            ("area not listed", "halvio_app_c", '#include "app/b/b.h"', True),
            ("area listed", "halvio_app_b", '#include "app/b/b.h"', False),
            ("area only through another area", "halvio_app_c", '#include "app/b/b.h"', True),
            ("nested library", "halvio_app_b", '#include "app/b/page/p.h"', True),
            ("own header", "", '#include "app/a/a.h"', False),
            ("platform through a public link", "halvio_app_c", '#include "platform/ui/x.h"', False),
            ("platform not reached", "halvio_app_b", '#include "platform/ui/x.h"', True),
        ]
        for name, links, include, refused in cases:
            with self.subTest(name):
                files = libraries(a=links, b="", c="halvio_app_b halvio_platform_ui")
                files["app/b/page/CMakeLists.txt"] = LIB.format(name="halvio_app_b_page", libs="")
                files["platform/ui/CMakeLists.txt"] = LIB.format(name="halvio_platform_ui",
                                                                 libs="Qt6::Widgets")
                files["app/a/a.cpp"] = include + "\n"
                code, out = run("area-includes", files)
                self.assertEqual(code, 1 if refused else 0, out)
                if refused:
                    self.assertIn("app/a/a.cpp:1: halvio_app_a includes", out)
                    self.assertIn("add it to LIBS in app/a/CMakeLists.txt", out)

    def test_private_link_is_not_passed_on(self):
        files = libraries(a="halvio_app_c", c="")
        files["app/c/deps.cmake"] = (
            "target_link_libraries(halvio_app_c PRIVATE halvio_platform_ui)\n")
        files["platform/ui/CMakeLists.txt"] = LIB.format(name="halvio_platform_ui", libs="")
        files["app/a/a.cpp"] = '#include "platform/ui/x.h"\n'
        code, out = run("area-includes", files)
        self.assertEqual(code, 1, out)
        self.assertIn("does not link halvio_platform_ui", out)


GUARD = """QCoro::Task<> Page::send() {
    if (m_sending)
        co_return;
    m_sending = true;
    co_await api.send();
    m_sending = false;
}
"""
COUNTER = """QCoro::Task<> Page::load() {
    const quint64 turn = ++m_turn;
    auto rows = co_await api.fetch();
    if (turn != m_turn)
        co_return;
}
"""
TICKET = """QCoro::Task<> Page::load() {
    const Generation::Ticket turn = m_turns.next();
    auto rows = co_await api.fetch();
    if (!turn.isCurrent())
        co_return;
}
"""
STATE = """QCoro::Task<> Page::load() {
    m_loading = true;
    rebuild();
    auto rows = co_await api.fetch();
    m_loading = false;
    rebuild();
}
"""


class InFlightFlags(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("in-flight flag", GUARD, True, "m_sending is a hand-made in-flight guard"),
            ("latest-only counter", COUNTER, True, "m_turn is a hand-made latest-only counter"),
            ("generation ticket", TICKET, False, ""),
            ("a flag that only draws a spinner", STATE, False, ""),
        ]
        for name, source, refused, message in cases:
            with self.subTest(name):
                code, out = run("in-flight-flags", {"app/a/page.cpp": source})
                self.assertEqual(code, 1 if refused else 0, out)
                if refused:
                    self.assertIn("app/a/page.cpp:", out)
                    self.assertIn(message, out)


class ErrorByMessage(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("what() tested",
             'if (QString::fromUtf8(e.what()).contains(u"timeout"_s)) retry();', True),
            ("a local filled from the text",
             'const QString text = ErrorUtils::errorText(e);\nif (text.contains(u"exists"_s)) x();',
             True),
            ("message compared", 'if (e.message == u"User already registered"_s) x();', True),
            ("by its code", 'if (e.code == u"23505"_s) x();', False),
            ("by its kind", 'if (e.kind == BackendError::Kind::Network) x();', False),
            ("a user's text", 'if (draft.text.contains(u"#"_s)) tag();', False),
        ]
        for name, body, refused in cases:
            with self.subTest(name):
                source = "void f() {\n" + body + "\n}\n"
                code, out = run("error-by-message", {"app/a/api.cpp": source})
                self.assertEqual(code, 1 if refused else 0, out)
                if refused:
                    self.assertIn("an error told apart by its message text: test its kind or code",
                                  out)


class CoroutineReferenceParameters(unittest.TestCase):
    def test_cases(self):
        read_after = ("QCoro::Task<> Api::cache(const QString& id) {\n"
                      "    co_await fetch();\n    m_inFlight.remove(id);\n}\n")
        cases = [
            ("read after the first co_await", read_after, True),
            ("a coroutine without a co_await",
             "QCoro::Task<> Api::cache(const QString& id) {\n"
             "    if (id.isEmpty()) co_return;\n    m_seen.insert(id);\n}\n", False),
            ("taken by value", read_after.replace("const QString& id", "QString id"), False),
            ("a plain function whose lambda awaits",
             "void Api::open(const QString& id) {\n"
             "    spawn([](QString i) -> QCoro::Task<> { co_await fetch(i); }(id));\n"
             "    log(id);\n}\n", False),
            ("a lambda's own co_await does not make its host a coroutine",
             "QWidget* Root::page(const Group& group) {\n"
             "    o.open = [](QWidget* w) -> QCoro::Task<> { co_await ask(w); };\n"
             "    return new Page(group);\n}\n", False),
        ]
        for name, source, refused in cases:
            with self.subTest(name):
                code, out = run("coroutine-reference-parameters", {"app/a/api.cpp": source})
                self.assertEqual(code, 1 if refused else 0, out)
                if refused:
                    self.assertIn("app/a/api.cpp:1: cache: coroutine reads the reference "
                                  "parameter 'id' after a co_await", out)


class CancellationHandlers(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (name, try statement, refused, message)
            ("cancellation let past by a call",
             "try { co_await q; } catch (const std::exception& e) {\n"
             "    api::rethrowIfCancelled();\n    log(e);\n}", True,
             "rethrowIfCancelled(): a cancellation passes every handler of failures by itself"),
            ("cancellation let past by a handler",
             "try { co_await q; } catch (const CancelledError&) {\n    throw;\n"
             "} catch (...) {\n    throw;\n}", True,
             "a handler that only lets a cancellation pass"),
            ("everything swallowed", "try { co_await q; } catch (...) {\n    log();\n}", True,
             "catch (...) stops a cancellation too"),
            ("everything kept for later",
             "try { co_await q; } catch (...) {\n    failure = std::current_exception();\n}",
             False, ""),
            ("everything passed on after a clean-up",
             "try { co_await q; } catch (...) {\n    drop();\n    throw;\n}", False, ""),
            ("failures named", "try { co_await q; } catch (const std::exception& e) {\n"
             "    log(e);\n}", False, ""),
            ("a cancellation ends quietly at the top",
             "try { co_await q; } catch (const CancelledError&) {\n    co_return;\n}", False, ""),
            ("thrown to its own handler",
             "try {\n    if (!me)\n        throw UserFacingError(u\"x\"_s);\n    co_await q;\n"
             "} catch (const std::exception& e) {\n    show(e);\n}", True,
             "app/a/api.cpp:4: UserFacingError thrown to its own handler (line 6)"),
            ("thrown past a handler of another kind",
             "try {\n    if (!me)\n        throw UserFacingError(u\"x\"_s);\n    co_await q;\n"
             "} catch (const supabase::BackendError& e) {\n    worded(e);\n}", False, ""),
            ("thrown past its own handler that passes it on",
             "try {\n    throw UserFacingError(u\"x\"_s);\n} catch (const UserFacingError&) {\n"
             "    throw;\n} catch (const std::exception& e) {\n    log(e);\n}", False, ""),
            ("thrown in a lambda of the try",
             "try {\n    auto f = [] { throw UserFacingError(u\"x\"_s); };\n    co_await q(f);\n"
             "} catch (const std::exception& e) {\n    log(e);\n}", False, ""),
            ("a caught error read for its type",
             "try {\n    throw;\n} catch (const UserFacingError& e) {\n    text = e.message();\n"
             "} catch (...) {\n    text = unknown;\n}", False, ""),
            ("a cancellation thrown past the handlers of failures",
             "try {\n    if (gone)\n        throw CancelledError();\n    co_await q;\n"
             "} catch (const std::exception& e) {\n    log(e);\n}", False, ""),
            ("a text that reads as code",
             "try { co_await q; } catch (const std::exception& e) {\n"
             "    log(u\"catch (...) { }\"_s);\n}", False, ""),
        ]
        for name, statement, refused, message in cases:
            with self.subTest(name):
                source = "QCoro::Task<> f() {\n" + statement + "\n}\n"
                code, out = run("cancellation-handlers", {"app/a/api.cpp": source})
                self.assertEqual(code, 1 if refused else 0, out)
                if refused:
                    self.assertIn("app/a/api.cpp:", out)
                    self.assertIn(message, out)


class CheckRules(unittest.TestCase):
    def test_every_check_runs_and_one_refusal_fails_the_run(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            write(root, libraries(a="", b=""))
            write(root, {"app/a/w.cpp": 'void f() { w->setStyleSheet(u"color: #E53935;"_s); }\n'})
            done = subprocess.run([str(SCRIPTS / "check-rules"), str(root)], capture_output=True,
                                  text=True, timeout=120)
            self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
            self.assertIn("own colour #E53935", done.stdout)
            self.assertIn("style-sheets refused the tree", done.stderr)
            (root / "app/a/w.cpp").write_text("void f() {}\n", encoding="utf-8")
            done = subprocess.run([str(SCRIPTS / "check-rules"), str(root)], capture_output=True,
                                  text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
