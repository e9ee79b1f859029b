import ast

from conftest import PYTHON_DIR

PACKAGE = PYTHON_DIR / "tcfreq_tools"


def imports_of_package():
    """{module: the package's modules it imports}, read from the sources, the imports inside functions too (an
    import put off into a function hides a circle; it does not break one)."""
    modules = {path.stem for path in PACKAGE.glob("*.py")}
    graph = {}
    for path in PACKAGE.glob("*.py"):
        named = set()
        for node in ast.walk(ast.parse(path.read_text())):
            if isinstance(node, ast.ImportFrom) and node.level == 1:
                named |= {node.module.split(".")[0]} if node.module else {a.name for a in node.names}
            elif isinstance(node, ast.ImportFrom) and (node.module or "").startswith("tcfreq_tools"):
                named |= {node.module.split(".")[1]} if "." in node.module else {a.name for a in node.names}
        graph[path.stem] = named & modules
    return graph


def circles(graph):
    """Every module that can reach itself through the imports."""
    def reaches(start, goal):
        seen, todo = set(), list(graph[start])
        while todo:
            module = todo.pop()
            if module == goal:
                return True
            if module not in seen:
                seen.add(module)
                todo += graph[module]
        return False
    return sorted(module for module in graph if reaches(module, module))


def test_the_package_imports_without_circles():
    graph = imports_of_package()
    assert {"design", "kit", "pictures", "modes_picture", "canvas", "outer_diameter"} <= graph.keys()
    assert "design" in graph["kit"] and "canvas" in graph["modes_picture"]
    assert circles(graph) == []


def test_a_circle_is_found():
    assert circles({"a": {"b"}, "b": {"c"}, "c": {"a"}, "d": {"a"}}) == ["a", "b", "c"]
