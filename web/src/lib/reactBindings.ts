// The build routes the page's imports of React through this module (vite.config.ts), for the reason
// jsxRuntime.ts gives: exported as plain bindings, each hook is one short name where it is called.
// A name the page imports that is missing here fails the build.
import * as React from "react";

export const {
  Component,
  Suspense,
  createContext,
  lazy,
  memo,
  useCallback,
  useContext,
  useDeferredValue,
  useEffect,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} = React;
