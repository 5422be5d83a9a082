<?php

Route::get('/posts/{post}', [PostController::class, 'show']);
$router->post('/posts', 'PostController@store');
