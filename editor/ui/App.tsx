// Placeholder root: mounts the engine on the full window until the real App lands.
export function App() {
  return <div id="app">Quarn Plotch</div>;
}
